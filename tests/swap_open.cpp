// A preload for the tests (LD_PRELOAD): the program's own open of the file
// named by SWAP_FROM opens the file named by SWAP_TO instead.  glibc opens
// its zone data by internal calls that do not come here, so it reads
// SWAP_FROM itself, and the layer reads another file: as when a zone file
// is replaced between the two reads.
//
// A process that has SWAP_FROM set but never opened it exits with status 3
// at its end, so that a test whose swap did not happen cannot pass.

// The plain open and open64 are defined here, not the ones the build's
// definitions would make of them (open as open64, or a fortified inline).
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

bool swapped = false;

int forward(const char* next_name, const char* path, int flags, va_list args)
{
    const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
    const char* from = getenv("SWAP_FROM");
    const char* to = getenv("SWAP_TO");
    if (from != nullptr && to != nullptr && strcmp(path, from) == 0) {
        path = to;
        swapped = true;
    }
    const auto next = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, next_name));
    return next(path, flags, mode);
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
