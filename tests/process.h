// Runs a program as a child process and collects what it did.
#ifndef TESTS_PROCESS_H
#define TESTS_PROCESS_H

#include <string>
#include <utility>
#include <vector>

struct process_result {
    int exit_status = -1; // -1 if it did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Where the child's standard output goes: a pipe the test reads, /dev/full,
// nowhere (closed), or a pipe whose reader has already gone.
enum class stdout_to { pipe, dev_full, closed, broken_pipe };

// argv[0] is the program's path.  `env` entries ("NAME=value", or "NAME" to
// unset) are applied on top of the test's own environment.
// The program a test runs: `built`, or another build of it named by the
// environment variable `variable` (the musl build, for one).
std::string program_under_test(const char* variable, const char* built);

process_result run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                           stdout_to out = stdout_to::pipe);

#endif
