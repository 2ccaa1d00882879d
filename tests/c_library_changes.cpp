// The tests' referee: the C library's own changes of UTC offset, found by
// brute force, with none of the layer's code.
//
//   c_library_changes FIRST LAST STEP [INSTANT...]
//       under the TZ of its environment, asks localtime_r at FIRST, every
//       STEP seconds up to LAST, and every second between two samples that
//       differ.  Prints a line "change AT BEFORE AFTER CLOCK" for each
//       change in (FIRST, LAST]: its instant, the offsets before and after
//       it, and the moment of the change on the clock before it, in seconds
//       since 1970-01-01 00:00 of that clock, read from localtime_r's clock
//       fields a second earlier.  Then "offset INSTANT OFFSET" for each
//       INSTANT.  Exits 1 if an instant cannot be converted.
//   c_library_changes --asked-first AT FIRST LAST STEP [INSTANT...]
//       the same in a process whose first question is AT, as the program's
//       is the instant it reports on: glibc's data can change at a
//       conversion (a zone file's footer without rules makes it read
//       "posixrules", or drop the file's table, at its first conversion past
//       the last transition), and the answers from then on are the ones the
//       program sees.
//
// STEP must be no longer than the shortest stretch of one offset, or two
// changes could hide each other: 60 finds every change of a zone whose
// offsets each last a minute or more.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar,
// counted year by year from the days before each (not timegm, which under
// a zone with leap seconds counts them too).
long long days_since_1970(long long year, int month, int day)
{
    static const int before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const long long y = year - 1;
    const long long days_before_year =
        365 * y + y / 4 - y / 100 + y / 400 - (365 * 1969LL + 1969 / 4 - 1969 / 100 + 1969 / 400);
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return days_before_year + before_month[month - 1] + (leap && month > 2) + day - 1;
}

bool offset_at(long long instant, long* offset, long long* clock)
{
    const time_t t = static_cast<time_t>(instant);
    struct tm tm;
    if (localtime_r(&t, &tm) == nullptr)
        return false;
    *offset = tm.tm_gmtoff;
    *clock = days_since_1970(tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday) * 86400 + tm.tm_hour * 3600LL +
             tm.tm_min * 60LL + tm.tm_sec;
    return true;
}

[[noreturn]] void unconvertible(long long instant)
{
    fprintf(stderr, "c_library_changes: localtime_r cannot convert %lld\n", instant);
    exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], "--asked-first") == 0) {
        long offset;
        long long clock;
        if (!offset_at(atoll(argv[2]), &offset, &clock))
            unconvertible(atoll(argv[2]));
        argc -= 2;
        argv += 2;
    }
    if (argc < 4) {
        fprintf(stderr, "usage: c_library_changes [--asked-first AT] FIRST LAST STEP [INSTANT...]\n");
        return 2;
    }
    const long long first = atoll(argv[1]);
    const long long last = atoll(argv[2]);
    const long long step = atoll(argv[3]);
    if (step < 1 || last < first) {
        fprintf(stderr, "c_library_changes: STEP must be positive and LAST not before FIRST\n");
        return 2;
    }
    long before;
    long long clock;
    if (!offset_at(first, &before, &clock))
        unconvertible(first);
    for (long long low = first; low < last;) {
        const long long high = last - low > step ? low + step : last;
        long after;
        if (!offset_at(high, &after, &clock))
            unconvertible(high);
        if (after != before) {
            long offset = before;
            for (long long t = low + 1; t <= high; ++t) {
                long now;
                long long clock_before;
                if (!offset_at(t - 1, &offset, &clock_before) || !offset_at(t, &now, &clock))
                    unconvertible(t);
                if (now != offset)
                    printf("change %lld %ld %ld %lld\n", t, offset, now, clock_before + 1);
            }
        }
        before = after;
        low = high;
    }
    for (int i = 4; i < argc; ++i) {
        long offset;
        if (!offset_at(atoll(argv[i]), &offset, &clock))
            unconvertible(atoll(argv[i]));
        printf("offset %s %ld\n", argv[i], offset);
    }
    return 0;
}
