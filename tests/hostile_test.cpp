// The program in environments that are wrong: whatever TZ or the zone
// files hold, it writes 17 well-formed lines, stays within each member's
// range, and exits 0 with nothing on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "process.h"
#include "record_check.h"
#include "utc.h"

namespace {

// The layer's probe built with the program under test (report_path()).
std::string probe_path()
{
    return program_under_test("TZ_PROBE", TZ_PROBE_PATH);
}

// Checks a report; returns what is wrong with it, or "".
std::string check_report(const std::string& out)
{
    static const char* const members[] = {"wYear",   "wMonth",  "wDay",          "wHour",
                                          "wMinute", "wSecond", "wMilliseconds", "wDayOfWeek"};
    std::istringstream in(out);
    std::string line;
    long status = 0;
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "GetTimeZoneInformation returns %ld,", &status) != 1)
        return "bad first line: " + line;
    SYSTEMTIME rules[2] = {};
    for (int group = 0; group < 2; ++group) {
        WORD* const fields[] = {&rules[group].wYear,         &rules[group].wMonth,    &rules[group].wDay,
                                &rules[group].wHour,         &rules[group].wMinute,   &rules[group].wSecond,
                                &rules[group].wMilliseconds, &rules[group].wDayOfWeek};
        for (int m = 0; m < 8; ++m) {
            const std::string label = std::string(group == 0 ? "DaylightDate." : "StandardDate.") + members[m];
            long v = -1;
            if (!std::getline(in, line) || line.compare(0, label.size() + 5, label + " is '") != 0 ||
                std::sscanf(line.c_str() + label.size() + 5, "%ld'.", &v) != 1 || line.back() != '.')
                return "bad line: " + line;
            if (v < 0 || v > 65535)
                return "not a 16-bit member: " + line;
            *fields[m] = static_cast<WORD>(v);
        }
    }
    if (in.peek() != EOF || out.back() != '\n')
        return "text after the 17th line";
    return check_rules(status, rules[0], rules[1]);
}

class Hostile : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/time_zone_report_test.XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::ifstream zone("/usr/share/zoneinfo/America/New_York", std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(zone)), std::istreambuf_iterator<char>());
        write(dir_ + "/truncated", data.substr(0, 60));
        write(dir_ + "/cut_in_data", data.substr(0, data.size() / 2));
        // Counts in the headers made huge, and the data scrambled.
        std::string corrupt = data;
        for (size_t i = 20; i < 44 && i < corrupt.size(); ++i)
            corrupt[i] = '\x7f';
        for (size_t i = 100; i < corrupt.size(); i += 7)
            corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
        write(dir_ + "/corrupt", corrupt);
        write(dir_ + "/empty", "");
    }
    static void TearDownTestSuite()
    {
        for (const char* f : {"/truncated", "/cut_in_data", "/corrupt", "/empty"})
            unlink((dir_ + f).c_str());
        rmdir(dir_.c_str());
    }
    static void write(const std::string& path, const std::string& data)
    {
        std::ofstream(path, std::ios::binary) << data;
    }
    static std::string dir_;
};

std::string Hostile::dir_;

void expect_sound_report(const process_result& r)
{
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(check_report(r.out), "");
}

// TZ settings that are wrong in every way the program may meet: names
// and files first, then rule strings.
std::vector<std::string> hostile_names(const std::string& dir)
{
    return {
        "TZ",  // unset: /etc/localtime
        "TZ=", // empty: UTC
        "TZ=:",
        "TZ=garbage!!",
        "TZ=" + std::string(10000, 'A'),
        "TZ=:" + std::string(10000, '/'),
        "TZ=/no/such/zone",
        "TZ=:No/Such_Zone",
        "TZ=/etc/passwd",
        "TZ=/usr/share/zoneinfo",
        "TZ=/",
        "TZ=" + dir + "/truncated",
        "TZ=" + dir + "/cut_in_data",
        "TZ=" + dir + "/corrupt",
        "TZ=" + dir + "/empty",
    };
}

// POSIX rule strings at the edges of what the C library takes.
std::vector<std::string> hostile_rule_strings()
{
    return {
        "TZ=AAA24:59:59BBB-24:59:59,M3.2.0,M11.1.0",
        "TZ=AAA-24:59:59BBB24:59:59,M3.2.0/167,M11.1.0/-167",
        "TZ=AAA25BBB,M3.2.0,M11.1.0",
        "TZ=EST5EDT,M12.5.6/24,M1.1.0/0",
        "TZ=EST5EDT,M12.5.6/167,J1/-167",
        "TZ=AAA5BBB,M3.2.0/2,M3.2.0/4", // two hours of daylight time
        "TZ=AAA5BBB,M3.2.0/4,M3.2.0/2", // two hours of standard time
        "TZ=AAA5BBB,M3.2.0/2,M3.2.0/2", // both at once
        "TZ=AAA5BBB4,J365/24,J1/0",
        "TZ=AAA5BBB,0/0,365/24",
        "TZ=AAA5BBB-14,M3.2.0,M11.1.0",      // daylight 19 hours ahead
        "TZ=AAA0BBB-0:00:01,M3.2.0,M11.1.0", // a one-second shift
        "TZ=<+0030>-0:30<-0030>0:30,M6.1.0,M6.2.0",
        "TZ=EST5EDT,M13.1.0,M11.1.0",
        "TZ=EST5EDT,M3.6.0,M11.0.0",
        "TZ=EST5EDT,",
        "TZ=EST5EDT,M3.2.0",
    };
}

std::vector<std::string> hostile_settings(const std::string& dir)
{
    std::vector<std::string> settings = hostile_names(dir);
    const std::vector<std::string> strings = hostile_rule_strings();
    settings.insert(settings.end(), strings.begin(), strings.end());
    return settings;
}

// The signal that kills the C library itself when it converts the time
// now under `setting`, or 0.  musl 1.2.3's localtime_r reads past a zone
// file whose header counts are corrupt and is killed by SIGSEGV; the
// program cannot be sounder than its C library there.
int c_library_dies(const std::string& setting)
{
    const process_result r = run_process({probe_path(), "--c-library-now"}, {setting});
    EXPECT_FALSE(r.timed_out);
    return r.signal;
}

TEST_F(Hostile, TimeZoneSettings)
{
    for (const std::string& setting : hostile_settings(dir_)) {
        SCOPED_TRACE(setting.substr(0, 80));
        const process_result r = run_process({report_path()}, {setting});
        EXPECT_FALSE(r.timed_out);
        if (const int signal = c_library_dies(setting))
            EXPECT_EQ(r.signal, signal);
        else
            expect_sound_report(r);
    }
}

TEST_F(Hostile, ZoneMapGivesTheScannedRecord)
{
    // Where the layer takes from the zone data the instants at which the
    // offset changes, its record must be the one that scanning gives, for
    // names and files whose offsets last longer than the scan's step.
    // (Rule strings can make shorter ones, which the scan misses:
    // exact_test.py judges them by the C library's own brute force.)
    // From 1850 to 2100: the starts of 1850, 1970 and 2100, and noon on
    // 14 December 2026, the day of the README's example.
    const int64_t noon = 12 * 3600; // seconds after midnight
    std::vector<std::string> instants;
    for (const int64_t t : {utc(1850, 1, 1), utc(1970, 1, 1), utc(2026, 12, 14, noon), utc(2100, 1, 1)})
        instants.push_back(std::to_string(t));
    for (const std::string& setting : hostile_names(dir_)) {
        SCOPED_TRACE(setting.substr(0, 80));
        if (c_library_dies(setting) != 0)
            continue;
        std::vector<std::string> argv = {probe_path(), "--compare-with-scan"};
        argv.insert(argv.end(), instants.begin(), instants.end());
        const process_result r = run_process(argv, {setting});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Hostile, NoLocaltimeFile)
{
    // In a private mount namespace, an empty /etc hides /etc/localtime from
    // the program alone.
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0 ||
        run_process({"/usr/bin/unshare", "-m", "true"}).exit_status != 0)
        GTEST_SKIP() << "needs root and unshare for a private mount namespace";
    const process_result r =
        run_process({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                     "mount -t tmpfs none /etc && test ! -e /etc/localtime && exec \"$0\"", report_path()},
                    {"TZ"});
    expect_sound_report(r);
    EXPECT_EQ(r.out.substr(0, 34), "GetTimeZoneInformation returns 0,\n");
}

TEST(Probe, RefusesWhatItCannotRead)
{
    // The probe the Python tests drive: a misspelt mode or a malformed
    // query must stop them, with one line saying why, not pass unnoticed.
    const struct {
        std::vector<std::string> arguments;
        const char* input;
    } cases[] = {
        {{"--no-such-mode"}, ""},
        {{"--scan-onyl"}, "0 UTC\n"},
        {{"--scan-only", "extra"}, "0 UTC\n"},
        {{"--scan-step", "1"}, ""},
        {{"--c-library-now", "1"}, ""},
        {{"--change-instants", "1"}, ""},
        {{"--change-instants", "1", "2", "3"}, ""},
        {{"--change-instants", "1", "x"}, ""},
        {{"--compare-with-scan"}, ""},
        {{"--compare-with-scan", "12a"}, ""},
        {{}, "0\n"},                        // no TZ
        {{}, "UTC\n"},                      // no instant
        {{}, "12x UTC\n"},                  // not a number
        {{}, "99999999999999999999 UTC\n"}, // out of range
        {{}, "0 UTC\n\n"},                  // an empty line after a good one
        {{"--c-library-offset"}, "x UTC\n"},
    };
    for (const auto& c : cases) {
        const std::string arguments = testing::PrintToString(c.arguments);
        SCOPED_TRACE(arguments + " reading " + testing::PrintToString(std::string(c.input)));
        // The shell feeds the input ($1) to the probe ($0) with the arguments.
        std::vector<std::string> argv = {"/bin/sh", "-c", "input=$1; shift; printf '%s' \"$input\" | \"$0\" \"$@\"",
                                         probe_path(), c.input};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const process_result r = run_process(argv);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.compare(0, 10, "tz_probe: "), 0) << r.err;
    }
}

} // namespace
