// The tests' own way of running a program (process.cpp): a child that
// outlives its limit is killed, and the test that ran it fails and says so.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"

namespace {

TEST(Process, KillsAChildThatOutlivesItsLimit)
{
    const struct {
        const char* what;
        std::vector<std::string> argv;
    } cases[] = {
        {"a child that sleeps", {"/bin/sleep", "1000"}},
        // The shell's children hold the pipes open too: the limit must
        // hold all the same.
        {"a child whose children sleep", {"/bin/sh", "-c", "sleep 1000 & sleep 1000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto started = std::chrono::steady_clock::now();
        const process_result r = run_process(c.argv, {}, stdout_to::pipe, 1);
        const auto seconds_taken =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
        EXPECT_TRUE(r.timed_out);
        EXPECT_EQ(r.signal, SIGKILL);
        EXPECT_EQ(r.exit_status, -1);
        EXPECT_LT(seconds_taken, 30); // 1 s, and room for a loaded machine
    }
}

TEST(Process, AHangingProgramFailsItsTest)
{
    // report_test runs one of its tests with a program that never ends in
    // place of time_zone_report: that test must fail, well within its own
    // limit, and say why: run_process's line on the killed child, whatever
    // that test asserts.
    char dir_template[] = "/tmp/time_zone_report_hang.XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string hanging = dir + "/hang";
    std::ofstream(hanging) << "#!/bin/sh\nexec sleep 1000\n";
    ASSERT_EQ(chmod(hanging.c_str(), 0755), 0);
    const process_result r = run_process({REPORT_TEST_PATH, "--gtest_filter=Command.FailsWhenTheReportCannotBeWritten"},
                                         {"TIME_ZONE_REPORT=" + hanging, "PROCESS_TIME_LIMIT=1"}, stdout_to::pipe, 60);
    unlink(hanging.c_str());
    rmdir(dir.c_str());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find(hanging + " " + killed_after_its_limit), std::string::npos) << r.err;
}

} // namespace
