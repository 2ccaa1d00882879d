/*
 * Runs a program as a child under one deadline on the steady clock. run_process forks, sets the
 * child's environment, process group and standard streams, then execs it. The parent drains both
 * pipes with read_all, then reaps the child with wait_for, both against that same deadline. If
 * either runs out, the whole process group is killed with SIGKILL and reaped, and the result is
 * marked timed out.
 */
#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

typedef std::chrono::steady_clock process_clock;

// Milliseconds left until `deadline`, at least 0.
int milliseconds_left(process_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - process_clock::now()).count();
    // Truncated to whole milliseconds and clamped, so poll never gets a negative, endless timeout;
    // 0 here means the deadline has passed, even with 0.9 ms really left.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads the child's output until both pipes close; false if the deadline
// came first.  Closes both.
bool read_all(int out_fd, int err_fd, std::string* out, std::string* err, process_clock::time_point deadline)
{
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {out, err};
    // Standard error is always a pipe, but standard output is one only for stdout_to::pipe; for
    // the other modes out_fd is -1, which poll skips, so only one descriptor is counted as open.
    int open_fds = (out_fd >= 0) + 1;
    char buf[4096];
    while (open_fds > 0) {
        const int left = milliseconds_left(deadline);
        if (left == 0) {
            for (const struct pollfd& f : fds)
                if (f.fd >= 0)
                    close(f.fd);
            return false;
        }
        const int ready = poll(fds, 2, left);
        if (ready < 0 && errno != EINTR)
            std::abort();
        // On a poll timeout or EINTR, ready is 0 or -1 and nothing is read; the loop then works
        // out the time left again.
        for (int i = 0; ready > 0 && i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    return true;
}

// Waits for the child to end until the deadline; false if it came first.
bool wait_for(pid_t pid, int* status, process_clock::time_point deadline)
{
    const struct timespec pause = {0, 1000000}; // 1 ms between looks
    for (;;) {
        // WNOHANG with a 1 ms pause between tries lets the deadline be checked while the child has
        // not yet ended.
        const pid_t ended = waitpid(pid, status, WNOHANG);
        if (ended == pid)
            return true;
        if (ended < 0 && errno != EINTR)
            std::abort();
        if (milliseconds_left(deadline) == 0)
            return false;
        nanosleep(&pause, nullptr);
    }
}

} // namespace

int default_time_limit_seconds()
{
    const char* limit = getenv("PROCESS_TIME_LIMIT");
    // A missing, non-numeric or non-positive value falls back to 120; for example "abc" gives atoi
    // 0, so the limit is 120 seconds.
    return limit != nullptr && atoi(limit) > 0 ? atoi(limit) : 120;
}

process_result run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env, stdout_to out,
                           int time_limit_seconds)
{
    int out_pipe[2] = {-1, -1};
    int err_pipe[2];
    const bool out_is_pipe = out == stdout_to::pipe || out == stdout_to::broken_pipe;
    if ((out_is_pipe && pipe(out_pipe) != 0) || pipe(err_pipe) != 0)
        std::abort();
    // Closing the read end before the fork means the child's writes to standard output meet a pipe
    // with no reader.
    if (out == stdout_to::broken_pipe) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }

    const process_clock::time_point deadline = process_clock::now() + std::chrono::seconds(time_limit_seconds);
    const pid_t pid = fork();
    if (pid < 0)
        std::abort();
    if (pid == 0) {
        // A process group of its own, so that a kill reaches whatever it
        // starts too.
        setpgid(0, 0);
        for (const std::string& e : env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        // Default SIGPIPE handling, whatever the test runner set.
        signal(SIGPIPE, SIG_DFL);
        if (out_is_pipe) {
            dup2(out_pipe[1], 1);
        } else if (out == stdout_to::dev_full) {
            const int fd = open("/dev/full", O_WRONLY);
            dup2(fd, 1);
        } else {
            close(1);
        }
        dup2(err_pipe[1], 2);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails, so 127 becomes the exit status.
        _exit(127);
    }
    setpgid(pid, pid); // as the child does, whichever runs first

    process_result r;
    if (out_is_pipe)
        close(out_pipe[1]);
    close(err_pipe[1]);
    int status = 0;
    // Draining comes before waiting, so a child blocked on a full pipe can still finish. If the
    // drain times out, wait_for is not called.
    if (!read_all(out_pipe[0], err_pipe[0], &r.out, &r.err, deadline) || !wait_for(pid, &status, deadline)) {
        // The negative pid signals the whole group, including any children still holding the
        // pipes; the blocking waitpid then reaps the killed child.
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        r.timed_out = true;
        fprintf(stderr, "%s %s\n", argv[0].c_str(), killed_after_its_limit);
    }
    // A child ended by a signal keeps exit_status at -1.
    if (WIFEXITED(status))
        r.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

std::string program_under_test(const char* variable, const char* built)
{
    const char* other = getenv(variable);
    // An empty value counts as unset, so the built program is used.
    return other != nullptr && *other != '\0' ? other : built;
}
