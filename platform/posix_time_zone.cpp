// GetTimeZoneInformation for POSIX systems.
//
// The record is built from the C library's own view of local time
// (localtime_r, with tm_gmtoff and tm_zone), so it honours TZ and
// /etc/localtime exactly as every other program on the machine does.  The
// zone data is never read for offsets: zone_file_proof.cpp only proves,
// where it can, that a year has no change, to spare the scan.
//
// Windows describes a zone by one pair of yearly rules.  This file finds the
// changes of UTC offset in the local calendar year that contains the instant
// and writes them in Windows' "day-in-month" form:
//
//  - Standard time is the lower of the year's offsets and daylight time the
//    higher, whatever the zone data flags as DST (Europe/Dublin flags its
//    winter as DST; Windows does not).
//  - DaylightDate is the wall-clock moment of the change read on the standard
//    clock, StandardDate read on the daylight clock, to the second.
//  - wDay is the occurrence of the weekday in the month, 5 meaning the last.
//    A change that falls on the 4th occurrence in the month's last week is
//    written as 5 only if the same change lands on the last weekday in a
//    neighbouring year in which that is the 5th.
//  - A year with no change has both rules zero and status
//    TIME_ZONE_ID_UNKNOWN.
//  - A year that starts and ends in different states (one change, or an odd
//    number) gives the missing rule as the first instant of the year:
//    1 January, 00:00, the first occurrence of that day's weekday.
//  - More changes than one pair of rules can show: the outer envelope, the
//    first change into daylight time and the last change out of it.  With
//    three or more offsets in a year, every offset above the lowest counts as
//    daylight time and the highest gives DaylightBias.
#include <cstdint>
#include <ctime>

#include "posix_time_zone.h"
#include "zone_file_proof.h"

namespace {

typedef std::int64_t seconds_t;

const seconds_t secs_per_hour = 3600;
const seconds_t secs_per_day = 24 * secs_per_hour;

// Further than any UTC offset: the scan starts this far before the local year
// and ends this far after it, so that no change of the year is missed.
const seconds_t year_margin = 26 * secs_per_hour;

// Far more than any year of real zone data holds; further changes are
// ignored.
const int max_changes = 16;

struct offset_change {
    seconds_t at; // the first second of the new offset, UTC
    long before;  // UTC offsets in seconds
    long after;
    const char* zone_before; // abbreviations, owned by the C library
    const char* zone_after;
};

// Calendar arithmetic on the proleptic Gregorian calendar, counting days
// from 1970-01-01 (after H. Hinnant, "chrono-Compatible Low-Level Date
// Algorithms").
seconds_t days_from_civil(seconds_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const seconds_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<seconds_t>(doe) - 719468;
}

void civil_from_days(seconds_t z, seconds_t* y, unsigned* m, unsigned* d)
{
    z += 719468;
    const seconds_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<seconds_t>(yoe) + era * 400 + (*m <= 2);
}

unsigned weekday_from_days(seconds_t z) // 0 = Sunday
{
    return static_cast<unsigned>(z >= -4 ? (z + 4) % 7 : (z + 5) % 7 + 6);
}

unsigned days_in_month(seconds_t y, unsigned m)
{
    return static_cast<unsigned>(days_from_civil(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) -
                                 days_from_civil(y, m, 1));
}

seconds_t floor_div(seconds_t a, seconds_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The UTC offset in force at t.  A failed conversion (only far outside any
// real calendar) leaves *offset as it was, so the scan sees no change there.
void offset_at(seconds_t t, long* offset, const char** zone)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    struct tm tm;
    if (static_cast<seconds_t>(tt) != t || localtime_r(&tt, &tm) == nullptr)
        return;
    *offset = tm.tm_gmtoff;
    if (zone != nullptr)
        *zone = tm.tm_zone;
}

long offset_at(seconds_t t, long fallback)
{
    offset_at(t, &fallback, nullptr);
    return fallback;
}

// Changes of offset fall on a quarter hour of UTC in all but the oldest
// data, so the samples and the first bisection steps keep to quarter hours.
const seconds_t quarter_hour = 900;

seconds_t floor_mod(seconds_t a, seconds_t b)
{
    return a - floor_div(a, b) * b;
}

// Bisects (a, b], where the offset at *a is offset_a and the offset at *b
// is not, until it is at most `width` seconds long, cutting on multiples of
// `grain` seconds where it can.
void narrow(seconds_t* a, long offset_a, seconds_t* b, seconds_t width, seconds_t grain)
{
    while (*b - *a > width) {
        seconds_t mid = floor_div(*a + (*b - *a) / 2, grain) * grain;
        mid = mid > *a ? mid : *a + (*b - *a) / 2;
        if (offset_at(mid, offset_a) == offset_a)
            *a = mid;
        else
            *b = mid;
    }
}

// Finds the first instant in (a, b] whose offset differs from the offset at
// a, given that the offset at b does and that (a, b] holds one change.
// `earlier`, if not null, is a change found before it in the same scan.
seconds_t locate_change(seconds_t a, long offset_a, seconds_t b, const offset_change* earlier)
{
    narrow(&a, offset_a, &b, secs_per_day, quarter_hour);

    // Within the day, try the times at which changes are usually made, as
    // UTC times of day: 02:00 on the clock in force before the change,
    // 01:00 UTC (the European Union's), 00:00 on that clock, the time of
    // day of the year's earlier change (in UTC and on its own clock), and
    // 03:00.  A wrong guess still narrows the interval.
    seconds_t guesses[6];
    int count = 0;
    guesses[count++] = 2 * secs_per_hour - offset_a;
    guesses[count++] = secs_per_hour;
    guesses[count++] = -offset_a;
    if (earlier != nullptr) {
        guesses[count++] = earlier->at;
        guesses[count++] = earlier->at + earlier->before - offset_a;
    }
    guesses[count++] = 3 * secs_per_hour - offset_a;
    for (int i = 0; i < count; ++i) {
        const seconds_t t = a + 1 + floor_mod(guesses[i] - (a + 1), secs_per_day);
        if (t >= b)
            continue;
        if (offset_at(t, offset_a) == offset_a)
            a = t;
        else if (offset_at(t - 1, offset_a) == offset_a)
            return t;
        else
            b = t - 1;
    }

    // Down to one quarter hour, then its last second before bisecting on:
    // the change is almost always at its end.
    narrow(&a, offset_a, &b, quarter_hour, quarter_hour);
    if (offset_at(b - 1, offset_a) == offset_a)
        return b;
    b -= 1;
    narrow(&a, offset_a, &b, 1, 1);
    return b;
}

// Collects the changes of offset in [lo, hi], sampling on quarter hours.
int find_changes(seconds_t lo, seconds_t hi, offset_change* changes)
{
    lo = floor_div(lo, quarter_hour) * quarter_hour;
    int count = 0;
    long offset_a = 0;
    const char* zone_a = "";
    offset_at(lo, &offset_a, &zone_a);
    for (seconds_t a = lo; a < hi;) {
        const seconds_t step = a >= 0 ? time_zone_scan_step : time_zone_scan_step_before_1970;
        const seconds_t b = a + step;
        long offset_b = offset_a;
        const char* zone_b = zone_a;
        offset_at(b, &offset_b, &zone_b);
        while (offset_b != offset_a) {
            const seconds_t at = locate_change(a, offset_a, b, count > 0 ? &changes[count - 1] : nullptr);
            offset_change c = {at, offset_a, offset_a, zone_a, zone_a};
            offset_at(at, &c.after, &c.zone_after);
            if (count < max_changes)
                changes[count++] = c;
            a = at;
            offset_a = c.after;
            zone_a = c.zone_after;
        }
        a = b;
        zone_a = zone_b;
    }
    return count;
}

// True if the offset changes from `before` to `after` exactly at t.
bool changes_at(seconds_t t, long before, long after)
{
    return offset_at(t - 1, after) == before && offset_at(t, before) == after;
}

// Which occurrence of its weekday a change on the month's 4th-and-last
// weekday follows, judged by the nearest years in which the month has a 5th
// one: 5 if the change lands on that last weekday, 4 if it stays on the 4th.
// Years in which the change does neither are passed over.
WORD last_week_occurrence(seconds_t year, const SYSTEMTIME& rule, long clock, long before, long after)
{
    const seconds_t time_of_day = rule.wHour * secs_per_hour + rule.wMinute * 60 + rule.wSecond;
    for (seconds_t k = 1; k <= 7; ++k) {
        for (seconds_t other = year + k; other >= year - k; other -= 2 * k) {
            const seconds_t first_of_month = days_from_civil(other, rule.wMonth, 1);
            const unsigned first = 1 + (rule.wDayOfWeek + 7 - weekday_from_days(first_of_month)) % 7;
            if (first + 28 > days_in_month(other, rule.wMonth))
                continue;
            const seconds_t fourth = (first_of_month + first + 20) * secs_per_day + time_of_day - clock;
            const seconds_t fifth = fourth + 7 * secs_per_day;
            const long at_fourth = offset_at(fourth, before);
            if (at_fourth == after && offset_at(fourth - 1, after) == before)
                return 4;
            if (at_fourth == before && changes_at(fifth, before, after))
                return 5;
        }
    }
    return 4;
}

// The day-in-month rule for a change at `at`, read on a clock `clock`
// seconds ahead of UTC.
SYSTEMTIME rule_for_change(const offset_change& c, long clock)
{
    const seconds_t local = c.at + clock;
    const seconds_t days = floor_div(local, secs_per_day);
    const seconds_t time_of_day = local - days * secs_per_day;
    seconds_t year;
    unsigned month, day;
    civil_from_days(days, &year, &month, &day);

    SYSTEMTIME rule = {};
    rule.wMonth = static_cast<WORD>(month);
    rule.wDayOfWeek = static_cast<WORD>(weekday_from_days(days));
    rule.wDay = static_cast<WORD>((day - 1) / 7 + 1);
    rule.wHour = static_cast<WORD>(time_of_day / secs_per_hour);
    rule.wMinute = static_cast<WORD>(time_of_day / 60 % 60);
    rule.wSecond = static_cast<WORD>(time_of_day % 60);
    if (rule.wDay == 4 && day + 7 > days_in_month(year, month))
        rule.wDay = last_week_occurrence(year, rule, clock, c.before, c.after);
    return rule;
}

// 1 January of `year`, 00:00, as a day-in-month rule.
SYSTEMTIME first_instant_of_year(seconds_t year)
{
    SYSTEMTIME rule = {};
    rule.wMonth = 1;
    rule.wDay = 1;
    rule.wDayOfWeek = static_cast<WORD>(weekday_from_days(days_from_civil(year, 1, 1)));
    return rule;
}

void copy_name(WCHAR* to, const char* from)
{
    int i = 0;
    for (; from != nullptr && from[i] != '\0' && i < 31; ++i)
        to[i] = static_cast<WCHAR>(static_cast<unsigned char>(from[i]));
    to[i] = 0;
}

} // namespace

namespace {

DWORD time_zone_information_at(std::time_t instant, LPTIME_ZONE_INFORMATION tzi, bool may_read_zone_file)
{
    *tzi = TIME_ZONE_INFORMATION();
    struct tm now;
    if (localtime_r(&instant, &now) == nullptr)
        return TIME_ZONE_ID_INVALID;

    // The local calendar year of the instant, and the changes whose moment,
    // on the clock in force before them, falls inside it.
    const seconds_t year = static_cast<seconds_t>(now.tm_year) + 1900;
    const seconds_t year_start = days_from_civil(year, 1, 1) * secs_per_day;
    const seconds_t year_end = days_from_civil(year + 1, 1, 1) * secs_per_day;
    // Where the zone file proves that the offset stays put, the scan would
    // find nothing: spare its 50-odd conversions.
    const seconds_t scan_first = year_start - year_margin;
    const seconds_t scan_last = year_end + year_margin;
    offset_change found[max_changes];
    const int found_count = may_read_zone_file && zone_file_proves_no_change(scan_first, scan_last)
                                ? 0
                                : find_changes(scan_first, scan_last, found);
    offset_change changes[max_changes];
    int count = 0;
    for (int i = 0; i < found_count; ++i) {
        const seconds_t local = found[i].at + found[i].before;
        if (local >= year_start && local < year_end)
            changes[count++] = found[i];
    }

    if (count == 0) {
        tzi->Bias = static_cast<LONG>(-now.tm_gmtoff / 60);
        copy_name(tzi->StandardName, now.tm_zone);
        copy_name(tzi->DaylightName, now.tm_zone);
        return TIME_ZONE_ID_UNKNOWN;
    }

    long standard = changes[0].before, daylight = changes[0].before;
    for (int i = 0; i < count; ++i) {
        standard = changes[i].after < standard ? changes[i].after : standard;
        daylight = changes[i].after > daylight ? changes[i].after : daylight;
    }
    tzi->Bias = static_cast<LONG>(-standard / 60);
    tzi->DaylightBias = static_cast<LONG>((standard - daylight) / 60);

    // Into daylight time: from the standard offset to any higher one; out of
    // it: back to the standard offset.  Changes between two higher offsets
    // stay inside daylight time.
    const offset_change* first_up = nullptr;
    const offset_change* last_up = nullptr;
    const offset_change* first_down = nullptr;
    const offset_change* last_down = nullptr;
    for (int i = 0; i < count; ++i) {
        const offset_change& c = changes[i];
        if (c.before == standard) {
            first_up = first_up != nullptr ? first_up : &c;
            last_up = &c;
            copy_name(tzi->StandardName, c.zone_before);
        } else if (c.after == standard) {
            first_down = first_down != nullptr ? first_down : &c;
            last_down = &c;
            copy_name(tzi->StandardName, c.zone_after);
        }
        if (c.after == daylight)
            copy_name(tzi->DaylightName, c.zone_after);
        else if (c.before == daylight)
            copy_name(tzi->DaylightName, c.zone_before);
    }

    const bool starts_in_daylight = changes[0].before != standard;
    const bool ends_in_daylight = changes[count - 1].after != standard;
    const offset_change* into_daylight;
    const offset_change* out_of_daylight;
    if (!starts_in_daylight) {
        into_daylight = first_up;
        out_of_daylight = ends_in_daylight ? nullptr : last_down;
    } else {
        out_of_daylight = ends_in_daylight ? first_down : last_down;
        into_daylight = ends_in_daylight ? last_up : nullptr;
    }
    tzi->DaylightDate =
        into_daylight != nullptr ? rule_for_change(*into_daylight, standard) : first_instant_of_year(year);
    tzi->StandardDate =
        out_of_daylight != nullptr ? rule_for_change(*out_of_daylight, daylight) : first_instant_of_year(year);

    return now.tm_gmtoff > standard ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

} // namespace

DWORD GetTimeZoneInformationAt(std::time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    return time_zone_information_at(instant, tzi, true);
}

DWORD GetTimeZoneInformationByScanAt(std::time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    return time_zone_information_at(instant, tzi, false);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    return GetTimeZoneInformationAt(std::time(nullptr), tzi);
}
