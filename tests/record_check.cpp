/*
 * Checks that a status agrees with its two transition rules, and finds the day a Windows-style
 * rule falls on using the C library's UTC calendar.
 */
#include "record_check.h"

#include <time.h>

namespace {

// wDay here is an occurrence, with 5 meaning the last, not a day of the month.
bool rule_in_range(const SYSTEMTIME& r)
{
    return r.wYear == 0 && r.wMonth >= 1 && r.wMonth <= 12 && r.wDayOfWeek <= 6 && r.wDay >= 1 && r.wDay <= 5 &&
           r.wHour <= 23 && r.wMinute <= 59 && r.wSecond <= 59 && r.wMilliseconds == 0;
}

bool rule_zero(const SYSTEMTIME& r)
{
    return r.wYear == 0 && r.wMonth == 0 && r.wDayOfWeek == 0 && r.wDay == 0 && r.wHour == 0 && r.wMinute == 0 &&
           r.wSecond == 0 && r.wMilliseconds == 0;
}

} // namespace

std::string check_rules(long status, const SYSTEMTIME& daylight, const SYSTEMTIME& standard)
{
    switch (status) {
    case 1:
    case 2:
        if (!rule_in_range(daylight) || !rule_in_range(standard))
            return "status " + std::to_string(status) + " with a rule out of range";
        return "";
    case 0:
    case -1:
        if (!rule_zero(daylight) || !rule_zero(standard))
            return "status " + std::to_string(status) + " with a rule set";
        return "";
    default:
        return "status " + std::to_string(status);
    }
}

int windows_day(long year, const SYSTEMTIME& rule)
{
    // The weekday of the month's first day, and the month's length, from
    // the C library's UTC calendar.
    struct tm first = {};
    first.tm_year = static_cast<int>(year - 1900);
    first.tm_mon = rule.wMonth - 1;
    first.tm_mday = 1;
    first.tm_hour = 12;
    const time_t t = timegm(&first);
    struct tm check;
    gmtime_r(&t, &check);
    struct tm next_month = first;
    // For December tm_mon becomes 12, which timegm normalises to January of the next year, so the
    // month's length still comes out as a difference of two instants.
    next_month.tm_mon += 1;
    const int days_in_month = static_cast<int>((timegm(&next_month) - t) / 86400);
    // Take the last Sunday of October 2025: the 1st is a Wednesday (3), so 1 + (0 - 3 + 7) % 7 =
    // 5, plus 7 * 4 gives 33, and the loop below steps back to 26.
    int day = 1 + (rule.wDayOfWeek - check.tm_wday + 7) % 7 + 7 * (rule.wDay - 1);
    while (day > days_in_month)
        day -= 7;
    return day;
}
