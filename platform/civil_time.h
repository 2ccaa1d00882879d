// Calendar arithmetic on the proleptic Gregorian calendar, counting days
// from 1970-01-01 (after H. Hinnant, "chrono-Compatible Low-Level Date
// Algorithms").  Pure: no C-library calls, no time zones.
#ifndef CIVIL_TIME_H
#define CIVIL_TIME_H

#include <stdint.h>

namespace posix_tz {

typedef int64_t seconds_t; // seconds; as an instant, since 1970-01-01 00:00 UTC
typedef int64_t days_t;    // days; as a date, since 1970-01-01
typedef int64_t year_t;    // a calendar year

const seconds_t seconds_per_minute = 60;
const seconds_t seconds_per_hour = 60 * seconds_per_minute;
const seconds_t seconds_per_day = 24 * seconds_per_hour;
// Later than every instant: where something never happens.
const seconds_t never = INT64_MAX;

struct civil_date {
    year_t year;
    unsigned month; // 1-12
    unsigned day;   // 1-31
};

// Division and remainder rounded towards minus infinity: instants and dates
// before 1970 are negative, and their day or time of day is still found by
// one division.
int64_t floor_div(int64_t numerator, int64_t denominator);
int64_t floor_mod(int64_t numerator, int64_t denominator);

days_t days_from_civil(year_t year, unsigned month, unsigned day);
civil_date civil_from_days(days_t date);
unsigned weekday_from_days(days_t date); // 0 = Sunday
bool is_leap_year(year_t year);
unsigned days_in_month(year_t year, unsigned month); // month 1-12

} // namespace posix_tz

#endif
