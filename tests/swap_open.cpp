// A preload for the tests (LD_PRELOAD): the program's own open of the file
// named by SWAP_FROM opens the file named by SWAP_TO instead.  glibc opens
// its zone data by internal calls that do not come here, so it reads
// SWAP_FROM itself, and the layer reads another file: as when a zone file
// is replaced between the two reads.  Without SWAP_TO, the program opens
// SWAP_FROM itself, and its reads of it (pread) fail with EIO: as when the
// layer's own read fails after glibc's has succeeded.
//
// A process that has SWAP_FROM set but never opened it exits with status 3
// at its end, so that a test whose swap did not happen cannot pass.

// The plain open and open64 are defined here, not the ones the build's
// definitions would make of them (open as open64, or a fortified inline).
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

bool swapped = false;
int failing_fd = -1; // SWAP_FROM, opened without SWAP_TO: its reads fail

int forward(const char* next_name, const char* path, int flags, va_list args)
{
    const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
    const char* from = getenv("SWAP_FROM");
    const char* to = getenv("SWAP_TO");
    const bool from_file = from != nullptr && strcmp(path, from) == 0;
    if (from_file && to != nullptr)
        path = to;
    const auto next = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, next_name));
    const int fd = next(path, flags, mode);
    swapped = swapped || from_file;
    if (from_file && to == nullptr)
        failing_fd = fd;
    return fd;
}

ssize_t forward_pread(const char* next_name, int fd, void* buffer, size_t count, off_t offset)
{
    if (fd >= 0 && fd == failing_fd) {
        errno = EIO;
        return -1;
    }
    const auto next = reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(dlsym(RTLD_NEXT, next_name));
    return next(fd, buffer, count, offset);
}

__attribute__((destructor)) void fail_without_a_swap()
{
    if (getenv("SWAP_FROM") != nullptr && !swapped)
        _exit(3);
}

} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = forward("open", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = forward("open64", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    return forward_pread("pread", fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    return forward_pread("pread64", fd, buffer, count, offset);
}

extern "C" int close(int fd)
{
    if (fd == failing_fd)
        failing_fd = -1;
    const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
    return next(fd);
}
