// Calendar arithmetic on its own, judged by the C library's UTC calendar
// (gmtime_r, timegm), which shares nothing with the code under test, and by
// dates whose weekday is known.
#include <gtest/gtest.h>

#include <stdint.h>
#include <time.h>

#include "civil_time.h"
#include "utc.h"

namespace {

using posix_tz::civil_date;
using posix_tz::days_t;
using posix_tz::year_t;

// The date and weekday (0 = Sunday) of day number `day` by the C library.
struct c_library_day {
    civil_date date;
    unsigned weekday;
};

c_library_day c_library_date(days_t day)
{
    const time_t noon = static_cast<time_t>(day * 86400 + 12 * 3600);
    struct tm tm = {};
    gmtime_r(&noon, &tm);
    const civil_date date = {static_cast<year_t>(tm.tm_year) + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                             static_cast<unsigned>(tm.tm_mday)};
    return {date, static_cast<unsigned>(tm.tm_wday)};
}

// The days of `month` of `year` by the C library: from its 1st to the
// next month's (timegm carries month 13 into the next year).
unsigned c_library_month_length(int year, int month)
{
    return static_cast<unsigned>((utc(year, month + 1, 1) - utc(year, month, 1)) / 86400);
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
    // Every day from 1 January of year -10000 to 31 December 10000 (1970-01-01
    // is day 0): the date the C library gives that day must map to its
    // count and back, and its weekday must be the C library's.
    const days_t first_day = static_cast<days_t>(utc(-10000, 1, 1) / 86400);
    const days_t last_day = static_cast<days_t>(utc(10001, 1, 1) / 86400) - 1;
    for (days_t day = first_day; day <= last_day; ++day) {
        const c_library_day expected = c_library_date(day);
        ASSERT_TRUE(round_trips(expected.date, day));
        ASSERT_EQ(posix_tz::weekday_from_days(day), expected.weekday) << "day " << day;
    }
    EXPECT_EQ(c_library_date(first_day).date.year, -10000);
    EXPECT_EQ(c_library_date(last_day).date.year, 10000);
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
    for (int year = -800; year <= 2800; ++year)
        for (int month = 1; month <= 12; ++month)
            ASSERT_EQ(posix_tz::days_in_month(year, static_cast<unsigned>(month)), c_library_month_length(year, month))
                << year << "-" << month;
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
