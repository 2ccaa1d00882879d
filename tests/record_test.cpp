// The record rules on their own, with offsets from a table instead of the C
// library: which changes belong to a year, and the record each kind of
// year gives (see docs/linux-conventions.md), written out member by member.
// Dates and weekdays of the tables come from the C library's UTC calendar
// (timegm, gmtime_r), not from the layer's calendar arithmetic.
#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "table_zone.h"
#include "time_zone_record.h"
#include "utc.h"

namespace {

using posix_tz::offset_change;
using posix_tz::seconds_t;
using posix_tz::year_t;

const seconds_t hour = 3600; // seconds

int weekday_of(int year, int month, int day) // 0 = Sunday
{
    const time_t t = static_cast<time_t>(utc(year, month, day));
    struct tm tm;
    gmtime_r(&t, &tm);
    return tm.tm_wday;
}

int month_length(int year, int month)
{
    return static_cast<int>((utc(year, month + 1, 1) - utc(year, month, 1)) / (24 * hour));
}

// The day of the month of the last `weekday`, and of the first on or after
// the `first_day`th.
int last_weekday(int year, int month, int weekday)
{
    int day = month_length(year, month);
    while (weekday_of(year, month, day) != weekday)
        --day;
    return day;
}

int weekday_on_or_after(int year, int month, int weekday, int first_day)
{
    int day = first_day;
    while (weekday_of(year, month, day) != weekday)
        ++day;
    return day;
}

// The table's changes as the change finder gives them.
std::vector<offset_change> all_changes(const table_zone& z)
{
    std::vector<offset_change> found;
    offset_with_name before = z.initial;
    for (const table_change& c : z.changes) {
        found.push_back(change_at(c.at, before, c.after));
        before = c.after;
    }
    return found;
}

const offset_with_name gmt = {0, "GMT"};
const offset_with_name bst = {hour, "BST"};

// Daylight time from the day `start` gives to the day `end` gives (days of
// the month, each year), at 01:00 UTC, from `first_year` to `last_year`.
table_zone gmt_and_bst(int first_year, int last_year, int start_month, int (*start)(int year), int end_month,
                       int (*end)(int year))
{
    table_zone z = {gmt, {}};
    for (int year = first_year; year <= last_year; ++year) {
        z.changes.push_back({utc(year, start_month, start(year), 1 * hour), bst});
        z.changes.push_back({utc(year, end_month, end(year), 1 * hour), gmt});
    }
    return z;
}

int last_sunday_of(int year, int month)
{
    return last_weekday(year, month, 0);
}

// The European Union's rule, 2010 to 2040: the last Sunday of March and of
// October, at 01:00 UTC.
table_zone london()
{
    return gmt_and_bst(
        2010, 2040, 3, [](int year) { return last_sunday_of(year, 3); }, 10,
        [](int year) { return last_sunday_of(year, 10); });
}

// As London, but back to GMT on the 4th Sunday of October (Sun>=22): in
// 2026 that is the same day as the last Sunday, 25 October.
table_zone fourth_sunday_of_october()
{
    return gmt_and_bst(
        2010, 2040, 3, [](int year) { return last_sunday_of(year, 3); }, 10,
        [](int year) { return weekday_on_or_after(year, 10, 0, 22); });
}

// Daylight time from the last Sunday of February to the last of October,
// at 01:00 UTC, 1990 to 2050.  A February has a 5th Sunday only in a leap
// year that starts it on a Sunday: 2004 and 2032, 14 years each side of
// 2018.
table_zone last_sunday_of_february()
{
    return gmt_and_bst(
        1990, 2050, 2, [](int year) { return last_sunday_of(year, 2); }, 10,
        [](int year) { return last_sunday_of(year, 10); });
}

// As London, 2023 to 2027, but back to GMT on the 4th Sunday of October
// (Sun>=22) in 2023 and on the last from 2024: in 2025 the 4th and last
// Sunday (26 October) lies two years from each nearest year with five,
// 2023 (the 22nd, the 4th) and 2027 (the 31st, the 5th).
table_zone fourth_sunday_then_last()
{
    return gmt_and_bst(
        2023, 2027, 3, [](int year) { return last_sunday_of(year, 3); }, 10,
        [](int year) { return year == 2023 ? weekday_on_or_after(year, 10, 0, 22) : last_sunday_of(year, 10); });
}

// The United States since 2007: the 2nd Sunday of March and the 1st of
// November, at 02:00 on the clock in force.
table_zone new_york()
{
    const offset_with_name est = {-5 * hour, "EST"}, edt = {-4 * hour, "EDT"};
    table_zone z = {est, {}};
    for (int year = 2010; year <= 2040; ++year) {
        z.changes.push_back({utc(year, 3, weekday_on_or_after(year, 3, 0, 8), 2 * hour + 5 * hour), edt});
        z.changes.push_back({utc(year, 11, weekday_on_or_after(year, 11, 0, 1), 2 * hour + 4 * hour), est});
    }
    return z;
}

// A rule as expected: wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond.
struct rule {
    int month, weekday, occurrence, hour, minute, second;
};

void expect_rule(const char* which, const SYSTEMTIME& got, const rule& want)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(got.wYear, 0);
    EXPECT_EQ(got.wMonth, want.month);
    EXPECT_EQ(got.wDayOfWeek, want.weekday);
    EXPECT_EQ(got.wDay, want.occurrence);
    EXPECT_EQ(got.wHour, want.hour);
    EXPECT_EQ(got.wMinute, want.minute);
    EXPECT_EQ(got.wSecond, want.second);
    EXPECT_EQ(got.wMilliseconds, 0);
}

std::string narrow(const WCHAR* name)
{
    std::string s;
    for (; *name != 0; ++name)
        s += static_cast<char>(*name);
    return s;
}

TEST(RecordRules, ChangesInYearGoByTheClockBeforeTheChange)
{
    const offset_with_name minus_5 = {-5 * hour, "AAA"}, minus_4 = {-4 * hour, "BBB"};
    const offset_with_name zero = {0, "CCC"}, plus_1 = {hour, "DDD"};
    const offset_change found[] = {
        change_at(utc(2026, 1, 1, 5 * hour) - 1, minus_5, minus_4), // 2025-12-31 23:59:59 before: 2025
        change_at(utc(2026, 1, 1, 5 * hour), minus_5, minus_4),     // 2026-01-01 00:00:00 before: 2026
        change_at(utc(2026, 12, 31, 23 * hour), zero, plus_1),      // 23:00 before, 00:00 after: 2026
        change_at(utc(2027, 1, 1, 0), zero, plus_1),                // 00:00 before: 2027
    };
    offset_change in_year[4];
    ASSERT_EQ(posix_tz::changes_in_year(2026, found, 4, in_year), 2);
    EXPECT_EQ(in_year[0].at, found[1].at);
    EXPECT_EQ(in_year[1].at, found[2].at);
    EXPECT_EQ(posix_tz::changes_in_year(2025, found, 4, in_year), 1);
    EXPECT_EQ(in_year[0].at, found[0].at);
    EXPECT_EQ(posix_tz::changes_in_year(2027, found, 4, in_year), 1);
    EXPECT_EQ(in_year[0].at, found[3].at);
    EXPECT_EQ(posix_tz::changes_in_year(2024, found, 4, in_year), 0);
}

TEST(RecordRules, YearWithoutChanges)
{
    const struct {
        offset_with_name now;
        LONG bias; // minutes
    } cases[] = {
        {{9 * hour, "JST"}, -540},
        {{5 * hour + 45 * 60, "+0545"}, -345},
        {{-(9 * hour + 30 * 60), "-0930"}, 570},
        {{-(44 * 60 + 30), "MMT"}, 44}, // Monrovia's -0:44:30, truncated to whole minutes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.abbreviation);
        TIME_ZONE_INFORMATION tzi = {}; // as the layer hands it over
        EXPECT_EQ(posix_tz::record_without_changes(local_time(c.now, 0), &tzi), TIME_ZONE_ID_UNKNOWN);
        EXPECT_EQ(tzi.Bias, c.bias);
        EXPECT_EQ(tzi.StandardBias, 0);
        EXPECT_EQ(tzi.DaylightBias, 0);
        const SYSTEMTIME zero = {};
        EXPECT_EQ(memcmp(&tzi.StandardDate, &zero, sizeof zero), 0);
        EXPECT_EQ(memcmp(&tzi.DaylightDate, &zero, sizeof zero), 0);
        EXPECT_EQ(narrow(tzi.StandardName), c.now.abbreviation);
        EXPECT_EQ(narrow(tzi.DaylightName), c.now.abbreviation);
    }
}

// One year of a zone, and the record it must give; every rule below is
// worked out by hand from the table's changes.
struct record_case {
    const char* what;
    table_zone zone;
    year_t year;
    long now; // the offset in force at the instant asked about, seconds
    DWORD status;
    rule daylight, standard;
    LONG bias, daylight_bias; // minutes
    const char* standard_name;
    const char* daylight_name;
};

std::vector<record_case> record_cases()
{
    const offset_with_name plus_3 = {3 * hour, "+03"}, plus_4 = {4 * hour, "+04"};
    const offset_with_name bdst = {2 * hour, "BDST"};
    const offset_with_name mmt = {-(44 * 60 + 30), "MMT"};
    const offset_with_name aest = {10 * hour, "AEST"}, aedt = {11 * hour, "AEDT"};
    return {
        // 8 March 2026 02:00 EST and 1 November 02:00 EDT: the 2nd and 1st
        // Sundays.
        {"two changes, standard time in force",
         new_york(),
         2026,
         -5 * hour,
         TIME_ZONE_ID_STANDARD,
         {3, 0, 2, 2, 0, 0},
         {11, 0, 1, 2, 0, 0},
         300,
         -60,
         "EST",
         "EDT"},
        {"two changes, daylight time in force",
         new_york(),
         2026,
         -4 * hour,
         TIME_ZONE_ID_DAYLIGHT,
         {3, 0, 2, 2, 0, 0},
         {11, 0, 1, 2, 0, 0},
         300,
         -60,
         "EST",
         "EDT"},
        // Sydney: the year starts in daylight time.  5 April 2026 03:00
        // AEDT (4 April 16:00 UTC) and 4 October 02:00 AEST (3 October
        // 16:00 UTC), both 1st Sundays.
        {"two changes, southern hemisphere",
         {aedt, {{utc(2026, 4, 4, 16 * hour), aest}, {utc(2026, 10, 3, 16 * hour), aedt}}},
         2026,
         11 * hour,
         TIME_ZONE_ID_DAYLIGHT,
         {10, 0, 1, 2, 0, 0},
         {4, 0, 1, 3, 0, 0},
         -600,
         -60,
         "AEST",
         "AEDT"},
        // 29 March 2026 01:00 GMT is the 5th Sunday; 25 October 02:00 BST
        // is the 4th and last, and the last in 2027 (31 October) and 2023
        // (29 October): 5.
        {"last Sunday, in a year with four",
         london(),
         2026,
         0,
         TIME_ZONE_ID_STANDARD,
         {3, 0, 5, 1, 0, 0},
         {10, 0, 5, 2, 0, 0},
         0,
         -60,
         "GMT",
         "BST"},
        // The same 25 October, but the rule is Sun>=22: in 2027 it is the
        // 24th and in 2023 the 22nd, the 4th Sundays of months with five.
        {"4th Sunday that is the last this year",
         fourth_sunday_of_october(),
         2026,
         0,
         TIME_ZONE_ID_STANDARD,
         {3, 0, 5, 1, 0, 0},
         {10, 0, 4, 2, 0, 0},
         0,
         -60,
         "GMT",
         "BST"},
        // 26 October 2025, the 4th and last Sunday: 2023 says 4 and 2027
        // says 5, both two years away.  The later year wins the tie: 5.
        {"4th and last Sunday, the years each side two away and at odds",
         fourth_sunday_then_last(),
         2025,
         0,
         TIME_ZONE_ID_STANDARD,
         {3, 0, 5, 1, 0, 0},
         {10, 0, 5, 2, 0, 0},
         0,
         -60,
         "GMT",
         "BST"},
        // 25 February 2018 is the 4th and last Sunday; the last in 2032
        // (29 February, 14 years away) as well: 5.  28 October is the 4th
        // and last, and the last in 2017 (29 October): 5.
        {"last Sunday of February, five only years away",
         last_sunday_of_february(),
         2018,
         0,
         TIME_ZONE_ID_STANDARD,
         {2, 0, 5, 1, 0, 0},
         {10, 0, 5, 2, 0, 0},
         0,
         -60,
         "GMT",
         "BST"},
        // Sydney with a winter interlude: the year starts and ends in
        // daylight time, with four changes.  Out of it on 5 April 03:00
        // AEDT, back in on 7 June 02:00 AEST, out on 2 August 03:00 AEDT,
        // in on 4 October 02:00 AEST, all 1st Sundays.  The rules are the
        // last change into daylight time and the first out of it, so that
        // the record gives daylight time at both ends of the year.
        {"four changes, starting and ending in daylight time",
         {aedt,
          {{utc(2026, 4, 4, 16 * hour), aest},
           {utc(2026, 6, 6, 16 * hour), aedt},
           {utc(2026, 8, 1, 16 * hour), aest},
           {utc(2026, 10, 3, 16 * hour), aedt}}},
         2026,
         11 * hour,
         TIME_ZONE_ID_DAYLIGHT,
         {10, 0, 1, 2, 0, 0},
         {4, 0, 1, 3, 0, 0},
         -600,
         -60,
         "AEST",
         "AEDT"},
        // Europe/Volgograd, 27 December 2020 02:00 +04 to +03: +03 is
        // standard, and the year starts in daylight time, so DaylightDate
        // is 1 January 2020 00:00 (a Wednesday).  27 December is the 4th
        // and last Sunday; no other year of the zone has a change: 4.
        {"one change, before it",
         {plus_4, {{utc(2020, 12, 26, 22 * hour), plus_3}}},
         2020,
         4 * hour,
         TIME_ZONE_ID_DAYLIGHT,
         {1, 3, 1, 0, 0, 0},
         {12, 0, 4, 2, 0, 0},
         -180,
         -60,
         "+03",
         "+04"},
        {"one change, after it",
         {plus_4, {{utc(2020, 12, 26, 22 * hour), plus_3}}},
         2020,
         3 * hour,
         TIME_ZONE_ID_STANDARD,
         {1, 3, 1, 0, 0, 0},
         {12, 0, 4, 2, 0, 0},
         -180,
         -60,
         "+03",
         "+04"},
        // Daylight time from 8 March 02:00, suspended from 17 May 02:00
        // (03:00 BST) to 21 June 02:00, ended 1 November 02:00 BST (01:00
        // UTC): the envelope, the first change up and the last down.
        {"more than two changes: the envelope",
         {gmt,
          {{utc(2026, 3, 8, 2 * hour), bst},
           {utc(2026, 5, 17, 2 * hour), gmt},
           {utc(2026, 6, 21, 2 * hour), bst},
           {utc(2026, 11, 1, 1 * hour), gmt}}},
         2026,
         0,
         TIME_ZONE_ID_STANDARD,
         {3, 0, 2, 2, 0, 0},
         {11, 0, 1, 2, 0, 0},
         0,
         -60,
         "GMT",
         "BST"},
        // As above, but daylight time stays from 21 June: the year ends in
        // daylight time, and StandardDate is 1 January 2026 00:00 (a
        // Thursday).
        {"more than two changes, ending in daylight time",
         {gmt,
          {{utc(2026, 3, 8, 2 * hour), bst}, {utc(2026, 5, 17, 2 * hour), gmt}, {utc(2026, 6, 21, 2 * hour), bst}}},
         2026,
         hour,
         TIME_ZONE_ID_DAYLIGHT,
         {3, 0, 2, 2, 0, 0},
         {1, 4, 1, 0, 0, 0},
         0,
         -60,
         "GMT",
         "BST"},
        // GMT, BST, double summer time (+2), BST, GMT, all at 01:00 UTC:
        // into daylight time on 8 March 01:00 GMT; out of it on 1 November
        // 01:00 UTC, read on the highest clock, 03:00; DaylightBias from
        // +2.  BST alone counts as daylight time too.
        {"three offsets",
         {gmt,
          {{utc(2026, 3, 8, 1 * hour), bst},
           {utc(2026, 5, 3, 1 * hour), bdst},
           {utc(2026, 8, 9, 1 * hour), bst},
           {utc(2026, 11, 1, 1 * hour), gmt}}},
         2026,
         hour,
         TIME_ZONE_ID_DAYLIGHT,
         {3, 0, 2, 1, 0, 0},
         {11, 0, 1, 3, 0, 0},
         0,
         -120,
         "GMT",
         "BDST"},
        // Africa/Monrovia, 7 January 1972 00:44:30 UTC: 00:00:00 on the
        // -0:44:30 clock, a Friday, the 1st; the year starts in standard
        // time, so StandardDate is 1 January 1972 (a Saturday).  Bias
        // -(-44.5) and DaylightBias -44.5 are truncated to whole minutes.
        {"sub-minute offset",
         {mmt, {{utc(1972, 1, 7, 44 * 60 + 30), gmt}}},
         1972,
         0,
         TIME_ZONE_ID_DAYLIGHT,
         {1, 5, 1, 0, 0, 0},
         {1, 6, 1, 0, 0, 0},
         44,
         -44,
         "MMT",
         "GMT"},
    };
}

TEST(RecordRules, RecordOfEachKindOfYear)
{
    for (const record_case& c : record_cases()) {
        SCOPED_TRACE(c.what);
        const std::vector<offset_change> found = all_changes(c.zone);
        std::vector<offset_change> in_year(found.size());
        const int count =
            posix_tz::changes_in_year(c.year, found.data(), static_cast<int>(found.size()), in_year.data());
        ASSERT_GE(count, 1);
        TIME_ZONE_INFORMATION tzi = {};
        EXPECT_EQ(posix_tz::record_from_changes(table_source(c.zone), c.year, in_year.data(), count, c.now, &tzi),
                  c.status);
        expect_rule("DaylightDate", tzi.DaylightDate, c.daylight);
        expect_rule("StandardDate", tzi.StandardDate, c.standard);
        EXPECT_EQ(tzi.Bias, c.bias);
        EXPECT_EQ(tzi.StandardBias, 0);
        EXPECT_EQ(tzi.DaylightBias, c.daylight_bias);
        EXPECT_EQ(narrow(tzi.StandardName), c.standard_name);
        EXPECT_EQ(narrow(tzi.DaylightName), c.daylight_name);
    }
}

} // namespace
