#include "process.h"

#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void read_all(int out_fd, int err_fd, std::string* out, std::string* err)
{
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {out, err};
    int open_fds = (out_fd >= 0) + 1;
    if (out_fd < 0)
        fds[0].fd = -1;
    char buf[4096];
    while (open_fds > 0 && poll(fds, 2, 10000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
}

} // namespace

process_result run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env, stdout_to out)
{
    int out_pipe[2] = {-1, -1};
    int err_pipe[2];
    const bool out_is_pipe = out == stdout_to::pipe || out == stdout_to::broken_pipe;
    if ((out_is_pipe && pipe(out_pipe) != 0) || pipe(err_pipe) != 0)
        std::abort();
    if (out == stdout_to::broken_pipe) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }

    const pid_t pid = fork();
    if (pid == 0) {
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
        _exit(127);
    }

    process_result r;
    if (out_is_pipe)
        close(out_pipe[1]);
    close(err_pipe[1]);
    read_all(out_pipe[0], err_pipe[0], &r.out, &r.err);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        r.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

std::string program_under_test(const char* variable, const char* built)
{
    const char* other = getenv(variable);
    return other != nullptr && *other != '\0' ? other : built;
}
