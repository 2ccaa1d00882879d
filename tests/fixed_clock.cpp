// A stopped clock for a program emulated by a statically linked qemu-user,
// which faketime cannot reach (it works by preloading a library into the
// process it starts, here qemu).  Preloaded into the emulated program
// instead (qemu -E LD_PRELOAD=...), it answers time(), the program's one
// reading of the clock, with the instant in FIXED_CLOCK_SECONDS.
//
// Built by cross_test.py with the program's own _TIME_BITS=64, so that the
// definition below takes the name the program calls: glibc's header
// renames time to __time64 on 32-bit processors, and not on 64-bit ones.
#include <stdlib.h>
#include <time.h>

time_t time(time_t* result) __THROW
{
    const char* seconds = getenv("FIXED_CLOCK_SECONDS");
    time_t now;
    if (seconds != nullptr) {
        now = static_cast<time_t>(strtoll(seconds, nullptr, 10));
    } else {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        now = ts.tv_sec;
    }
    if (result != nullptr)
        *result = now;
    return now;
}
