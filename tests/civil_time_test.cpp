// Calendar arithmetic on its own, against a plain day-by-day count and
// dates whose weekday is known: the Gregorian leap rule written out here,
// not taken from the code under test.
#include <gtest/gtest.h>

#include <stdint.h>

#include "civil_time.h"

namespace {

using posix_tz::civil_date;
using posix_tz::days_t;
using posix_tz::year_t;

bool is_leap(year_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

unsigned month_length(year_t year, unsigned month)
{
    static const unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : lengths[month - 1];
}

// `date` is day number `day`, and day number `day` is `date`.
::testing::AssertionResult round_trips(const civil_date& date, days_t day)
{
    const days_t counted = posix_tz::days_from_civil(date.year, date.month, date.day);
    const civil_date back = posix_tz::civil_from_days(day);
    if (counted == day && back.year == date.year && back.month == date.month && back.day == date.day)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << date.year << "-" << date.month << "-" << date.day << " counts as "
                                         << counted << "; day " << day << " reads as " << back.year << "-" << back.month
                                         << "-" << back.day;
}

TEST(CivilTime, CountsEveryDayFromYearMinus10000To10000)
{
    // Start at 1970-01-01, day 0, and walk one day at a time in both
    // directions: every date must map to its count and back.
    const year_t first_year = -10000;
    const year_t last_year = 10000;
    civil_date date = {1970, 1, 1};
    for (days_t day = 0; date.year <= last_year; ++day) {
        ASSERT_TRUE(round_trips(date, day));
        if (++date.day > month_length(date.year, date.month)) {
            date.day = 1;
            if (++date.month > 12) {
                date.month = 1;
                ++date.year;
            }
        }
    }
    date = {1969, 12, 31};
    for (days_t day = -1; date.year >= first_year; --day) {
        ASSERT_TRUE(round_trips(date, day));
        if (--date.day == 0) {
            if (--date.month == 0) {
                date.month = 12;
                --date.year;
            }
            date.day = month_length(date.year, date.month);
        }
    }
}

TEST(CivilTime, KnowsTheWeekdayOfKnownDates)
{
    const struct {
        year_t year;
        unsigned month, day;
        unsigned weekday; // 0 = Sunday
    } dates[] = {
        {1970, 1, 1, 4},    // Thursday, the epoch
        {1969, 12, 31, 3},  // Wednesday, the day before
        {1900, 1, 1, 1},    // Monday
        {2000, 1, 1, 6},    // Saturday
        {2000, 2, 29, 2},   // Tuesday
        {2026, 3, 29, 0},   // Sunday: the EU's change in 2026
        {2026, 10, 25, 0},  // Sunday: the 4th and last of October 2026
        {2026, 12, 14, 1},  // Monday
        {1582, 10, 15, 5},  // Friday, the first Gregorian day
        {1, 1, 1, 1},       // Monday, proleptic
        {2038, 1, 19, 2},   // Tuesday, where 32-bit time_t ends
        {-4713, 11, 24, 1}, // Monday, day 0 of the Julian day count
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
        EXPECT_EQ(posix_tz::weekday_from_days(posix_tz::days_from_civil(d.year, d.month, d.day)), d.weekday);
    }
}

TEST(CivilTime, MonthLengthsAndLeapYears)
{
    EXPECT_EQ(posix_tz::days_in_month(1900, 2), 28u); // divisible by 100, not by 400
    EXPECT_EQ(posix_tz::days_in_month(2000, 2), 29u); // divisible by 400
    EXPECT_EQ(posix_tz::days_in_month(2024, 2), 29u); // divisible by 4
    EXPECT_EQ(posix_tz::days_in_month(2026, 2), 28u);
    EXPECT_EQ(posix_tz::days_in_month(2100, 2), 28u);
    EXPECT_EQ(posix_tz::days_in_month(-4, 2), 29u); // 5 BC, proleptic
    for (year_t year = -800; year <= 2800; ++year)
        for (unsigned month = 1; month <= 12; ++month)
            ASSERT_EQ(posix_tz::days_in_month(year, month), month_length(year, month)) << year << "-" << month;
}

TEST(CivilTime, FloorDivisionAndRemainderOnNegatives)
{
    const int64_t day = 86400; // seconds
    const struct {
        int64_t numerator, denominator, quotient, remainder;
    } cases[] = {
        {7, 7, 1, 0},
        {6, 7, 0, 6},
        {0, 7, 0, 0},
        {-1, 7, -1, 6},
        {-7, 7, -1, 0},
        {-8, 7, -2, 6},
        {7, -2, -4, -1},
        {-7, -2, 3, -1},
        {-1, day, -1, day - 1}, // the last second of 1969-12-31
        {-day, day, -1, 0},     // 1969-12-31 00:00
        {-day - 1, day, -2, day - 1},
        {INT64_MIN, 1, INT64_MIN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numerator << " / " << c.denominator);
        EXPECT_EQ(posix_tz::floor_div(c.numerator, c.denominator), c.quotient);
        EXPECT_EQ(posix_tz::floor_mod(c.numerator, c.denominator), c.remainder);
    }
}

} // namespace
