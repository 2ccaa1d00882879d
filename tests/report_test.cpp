// The report's text, through the real main linked against a scripted
// GetTimeZoneInformation, and the built program as a process.
#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

#include "process.h"

namespace {

// Runs the scripted build, whose GetTimeZoneInformation parses SCRIPTED_TIME_ZONE, so the report's
// text can be checked against values the test chooses.
process_result run_scripted(const std::string& script)
{
    return run_process({SCRIPTED_REPORT_PATH}, {"SCRIPTED_TIME_ZONE=" + script});
}

TEST(Report, PrintsEveryMemberInItsPlace)
{
    // Distinct values everywhere, so any swap of members or groups shows.
    const process_result r = run_scripted("2  1 2 3 4 5 6 7 8  9 10 11 12 13 14 15 16");
    // The script gives each rule as wYear, wMonth, wDayOfWeek, wDay and so on, but the report
    // prints wDayOfWeek last. So 3 and 11 close their groups, and 4 and 12 follow the months.
    EXPECT_EQ(r.out, "GetTimeZoneInformation returns 2,\n"
                     "DaylightDate.wYear is '1'.\n"
                     "DaylightDate.wMonth is '2'.\n"
                     "DaylightDate.wDay is '4'.\n"
                     "DaylightDate.wHour is '5'.\n"
                     "DaylightDate.wMinute is '6'.\n"
                     "DaylightDate.wSecond is '7'.\n"
                     "DaylightDate.wMilliseconds is '8'.\n"
                     "DaylightDate.wDayOfWeek is '3'.\n"
                     "StandardDate.wYear is '9'.\n"
                     "StandardDate.wMonth is '10'.\n"
                     "StandardDate.wDay is '12'.\n"
                     "StandardDate.wHour is '13'.\n"
                     "StandardDate.wMinute is '14'.\n"
                     "StandardDate.wSecond is '15'.\n"
                     "StandardDate.wMilliseconds is '16'.\n"
                     "StandardDate.wDayOfWeek is '11'.\n");
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(Report, PrintsStatusesAndMemberExtremesAsPlainDecimals)
{
    // The sixteen members' lines, all 0 and all 65535.
    const std::string zeros = "DaylightDate.wYear is '0'.\n"
                              "DaylightDate.wMonth is '0'.\n"
                              "DaylightDate.wDay is '0'.\n"
                              "DaylightDate.wHour is '0'.\n"
                              "DaylightDate.wMinute is '0'.\n"
                              "DaylightDate.wSecond is '0'.\n"
                              "DaylightDate.wMilliseconds is '0'.\n"
                              "DaylightDate.wDayOfWeek is '0'.\n"
                              "StandardDate.wYear is '0'.\n"
                              "StandardDate.wMonth is '0'.\n"
                              "StandardDate.wDay is '0'.\n"
                              "StandardDate.wHour is '0'.\n"
                              "StandardDate.wMinute is '0'.\n"
                              "StandardDate.wSecond is '0'.\n"
                              "StandardDate.wMilliseconds is '0'.\n"
                              "StandardDate.wDayOfWeek is '0'.\n";
    const std::string largest = "DaylightDate.wYear is '65535'.\n"
                                "DaylightDate.wMonth is '65535'.\n"
                                "DaylightDate.wDay is '65535'.\n"
                                "DaylightDate.wHour is '65535'.\n"
                                "DaylightDate.wMinute is '65535'.\n"
                                "DaylightDate.wSecond is '65535'.\n"
                                "DaylightDate.wMilliseconds is '65535'.\n"
                                "DaylightDate.wDayOfWeek is '65535'.\n"
                                "StandardDate.wYear is '65535'.\n"
                                "StandardDate.wMonth is '65535'.\n"
                                "StandardDate.wDay is '65535'.\n"
                                "StandardDate.wHour is '65535'.\n"
                                "StandardDate.wMinute is '65535'.\n"
                                "StandardDate.wSecond is '65535'.\n"
                                "StandardDate.wMilliseconds is '65535'.\n"
                                "StandardDate.wDayOfWeek is '65535'.\n";
    // The status is parsed as an unsigned long and cast to DWORD, while the report prints it as a
    // signed 32-bit value: 4294967295 prints as -1 and 2147483648 as -2147483648. 65535 is the
    // largest a WORD holds.
    const struct {
        const char* script;
        std::string report;
    } cases[] = {
        {"0  0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0", "GetTimeZoneInformation returns 0,\n" + zeros},
        {"1  0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0", "GetTimeZoneInformation returns 1,\n" + zeros},
        {"2  65535 65535 65535 65535 65535 65535 65535 65535  "
         "65535 65535 65535 65535 65535 65535 65535 65535",
         "GetTimeZoneInformation returns 2,\n" + largest},
        {"4294967295  0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0", "GetTimeZoneInformation returns -1,\n" + zeros},
        {"2147483648  65535 65535 65535 65535 65535 65535 65535 65535  "
         "65535 65535 65535 65535 65535 65535 65535 65535",
         "GetTimeZoneInformation returns -2147483648,\n" + largest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case starts a fresh process, so the environment of one case never carries into the
        // next.
        const process_result r = run_scripted(c.script);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, c.report);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Command, IgnoresItsArguments)
{
    // This baseline run has no arguments and a fixed TZ, and the runs with arguments below must
    // match its output byte for byte.
    const process_result plain = run_process({report_path()}, {"TZ=America/New_York"});
    ASSERT_FALSE(plain.timed_out);
    ASSERT_EQ(plain.exit_status, 0);
    EXPECT_EQ(plain.err, "");
    size_t lines = 0;
    for (char ch : plain.out)
        lines += ch == '\n';
    // One status line and sixteen member lines, the last also ending in a newline.
    EXPECT_EQ(lines, 17u);
    EXPECT_EQ(plain.out.back(), '\n');

    // Help-like options, empty and blank strings, bytes that are not valid UTF-8, printf
    // directives and a 10000-character argument must all leave the output unchanged and stderr
    // empty.
    const std::vector<std::vector<std::string>> argument_lists = {
        {"--help"},
        {"-h", "--version", "/?", "-"},
        {"", " ", "\t", "a b c"},
        {"\xff\xfe\x01", "\xc3\xa9t\xc3\xa9", "%s%n%d", std::string(10000, 'x')},
    };
    for (const auto& args : argument_lists) {
        std::vector<std::string> argv = {report_path()};
        // The arguments go after the program path, so they become argv[1] onward.
        argv.insert(argv.end(), args.begin(), args.end());
        const process_result r = run_process(argv, {"TZ=America/New_York"});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_status, 0);
    }
}

TEST(Command, DiesOrFailsOnABrokenPipe)
{
    // As command-line tools do: killed by SIGPIPE, or, where SIGPIPE is
    // ignored, a write error.
    const process_result r = run_process({report_path()}, {}, stdout_to::broken_pipe);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, SIGPIPE);
    // sh -c takes the word after the command string as $0, so the shell ignores SIGPIPE and then
    // execs the report program. An ignored disposition survives exec, so the write fails with
    // EPIPE instead, and the program must say so and exit 1.
    const process_result ignored =
        run_process({"/bin/sh", "-c", "trap '' PIPE; exec \"$0\"", report_path()}, {}, stdout_to::broken_pipe);
    EXPECT_FALSE(ignored.timed_out);
    EXPECT_EQ(ignored.exit_status, 1);
    EXPECT_EQ(ignored.err, "time_zone_report: write error: Broken pipe\n");
}

TEST(Command, FailsWhenTheReportCannotBeWritten)
{
    // /dev/full fails writes with ENOSPC and a closed descriptor fails them with EBADF. Each
    // message is the program name, "write error: " and the strerror text for that errno.
    const struct {
        stdout_to target;
        const char* error;
    } cases[] = {
        {stdout_to::dev_full, "No space left on device"},
        {stdout_to::closed, "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const process_result r = run_process({report_path()}, {}, c.target);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, std::string("time_zone_report: write error: ") + c.error + "\n");
    }
}

} // namespace
