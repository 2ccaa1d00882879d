// Calendar arithmetic (see civil_time.h).  Each era is 400 years, 146,097
// days, after which the Gregorian calendar repeats; the year is counted from
// March, so that a leap day ends it.
#include "civil_time.h"

namespace posix_tz {

namespace {

const days_t days_per_era = 146097;         // 400 years
const days_t days_from_0000_03_01 = 719468; // 0000-03-01 to 1970-01-01
const unsigned weekday_of_1970_01_01 = 4;   // a Thursday (0 = Sunday)

} // namespace

bool is_leap_year(year_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int64_t floor_div(int64_t numerator, int64_t denominator)
{
    return numerator / denominator - (numerator % denominator != 0 && (numerator < 0) != (denominator < 0));
}

int64_t floor_mod(int64_t numerator, int64_t denominator)
{
    return numerator - floor_div(numerator, denominator) * denominator;
}

days_t days_from_civil(year_t year, unsigned month, unsigned day)
{
    const year_t march_year = year - (month <= 2);
    const year_t era = floor_div(march_year, 400);
    const unsigned year_of_era = static_cast<unsigned>(march_year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * days_per_era + static_cast<days_t>(day_of_era) - days_from_0000_03_01;
}

civil_date civil_from_days(days_t date)
{
    const days_t from_0000_03_01 = date + days_from_0000_03_01;
    const year_t era = floor_div(from_0000_03_01, days_per_era);
    const unsigned day_of_era = static_cast<unsigned>(from_0000_03_01 - era * days_per_era);
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned month_from_march = (5 * day_of_year + 2) / 153;
    civil_date d;
    d.day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    d.month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    d.year = static_cast<year_t>(year_of_era) + era * 400 + (d.month <= 2);
    return d;
}

unsigned weekday_from_days(days_t date)
{
    return static_cast<unsigned>(floor_mod(date + weekday_of_1970_01_01, 7));
}

unsigned days_in_month(year_t year, unsigned month)
{
    // The months of a common year; a leap year's February has a 29th day.
    static const unsigned char common_year[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return common_year[month - 1] + (month == 2 && is_leap_year(year));
}

} // namespace posix_tz
