// Runs a program as a child process, within a time limit, and collects what
// it did.
#ifndef TESTS_PROCESS_H
#define TESTS_PROCESS_H

#include <string>
#include <utility>
#include <vector>

struct process_result {
    int exit_status = -1;   // -1 if it did not exit normally
    int signal = 0;         // the signal that ended it, if one did
    bool timed_out = false; // it outlived its time limit and was killed (signal SIGKILL)
    std::string out;
    std::string err;
};

// Where the child's standard output goes: a pipe the test reads, /dev/full,
// nowhere (closed), or a pipe whose reader has already gone.
enum class stdout_to { pipe, dev_full, closed, broken_pipe };

// How long a child may run unless a test says otherwise: far longer than
// any run of the program, even under the sanitizers.  PROCESS_TIME_LIMIT
// (seconds) in the environment changes it.
int default_time_limit_seconds();

// What run_process writes on standard error, after the child's path, when
// it kills a child for outliving its limit, so that the test's output says
// why it failed.
const char* const killed_after_its_limit = "outlived its time limit and was killed (run_process)";

// Runs argv[0], a program's path, with the arguments after it.  `env`
// entries ("NAME=value", or "NAME" to unset) are applied on top of the
// test's own environment.  A child still running `time_limit_seconds` after
// its start is killed with SIGKILL, with any process it started in its
// process group, reported as timed_out, and named on standard error
// (killed_after_its_limit).
process_result run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                           stdout_to out = stdout_to::pipe, int time_limit_seconds = default_time_limit_seconds());

// The program a test runs: `built`, or another build of it named by the
// environment variable `variable` (the musl build, for one).
std::string program_under_test(const char* variable, const char* built);

#ifdef REPORT_PATH
// The program under test: the one built here, or TIME_ZONE_REPORT's.
inline std::string report_path()
{
    return program_under_test("TIME_ZONE_REPORT", REPORT_PATH);
}
#endif

#endif
