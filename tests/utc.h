// Instants written as UTC dates.  The C library's timegm counts the
// seconds, so that no test takes its dates from the layer's own calendar
// arithmetic, which it may be checking.
#ifndef TESTS_UTC_H
#define TESTS_UTC_H

#include <stdint.h>
#include <time.h>

// Seconds since 1970-01-01 00:00 UTC of the instant `seconds` after
// midnight UTC at the start of the day.
inline int64_t utc(int year, int month, int day, int64_t seconds = 0)
{
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return static_cast<int64_t>(timegm(&tm)) + seconds;
}

#endif
