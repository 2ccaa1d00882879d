// The change finder on its own, with offsets from a table instead of the C
// library: it must return exactly the table's changes, wherever in the
// second, the quarter hour or the day they fall.
#include <gtest/gtest.h>

#include <vector>

#include "offset_changes.h"
#include "table_zone.h"
#include "utc.h"

namespace {

using posix_tz::local_time_type;
using posix_tz::offset_change;
using posix_tz::seconds_t;

// A zone at offset 0 ("AAA") before its first change.
table_zone zone_of(const std::vector<table_change>& changes)
{
    return {{0, "AAA"}, changes};
}

const seconds_t day = posix_tz::seconds_per_day;

// The count a finder gives, or -1 where it fails.
int count_of(posix_tz::count_result found)
{
    return found.failure == posix_tz::layer_failure::none ? found.count : -1;
}
const seconds_t year_2026 = utc(2026, 1, 1); // 2026-01-01 00:00 UTC; 2026 has 365 days

TEST(OffsetChanges, FindsEveryChangeToTheSecond)
{
    const std::vector<std::vector<table_change>> zones = {
        {},                                                                      // none
        {{year_2026 + 100 * day + 7 * 3600, {3600, "BBB"}}},                     // on the hour
        {{year_2026 + 100 * day + 12345, {-1800, "BBB"}},                        // at an odd second
         {year_2026 + 300 * day + 1, {0, "AAA"}}},                               // a second into a day
        {{year_2026 + 50 * day, {3600, "BBB"}},                                  // three offsets,
         {year_2026 + 50 * day + posix_tz::scan_step_since_1970, {7200, "CCC"}}, // one step apart
         {year_2026 + 200 * day + 900 * 13 - 1, {0, "AAA"}}},                    // a second before a quarter hour
        {{year_2026 + 10 * day, {0, "ZZZ"}}},                                    // a new name alone: no change
    };
    for (const std::vector<table_change>& table : zones) {
        const table_zone zone = zone_of(table);
        offset_change found[8];
        const int count =
            count_of(posix_tz::find_offset_changes(table_source(zone), year_2026, year_2026 + 365 * day, found, 8));
        std::vector<table_change> expected;
        long offset = 0;
        for (const table_change& c : table)
            if (c.after.utc_offset != offset) {
                expected.push_back(c);
                offset = c.after.utc_offset;
            }
        ASSERT_EQ(count, static_cast<int>(expected.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(found[i].at, expected[i].at) << i;
            EXPECT_EQ(found[i].after.utc_offset, expected[i].after.utc_offset) << i;
            EXPECT_STREQ(found[i].after.abbreviation, expected[i].after.abbreviation) << i;
            EXPECT_EQ(found[i].after.clock, expected[i].at + expected[i].after.utc_offset) << i;
            EXPECT_EQ(found[i].before.utc_offset, i == 0 ? 0 : expected[i - 1].after.utc_offset) << i;
        }
    }
}

TEST(OffsetChanges, CountsEveryChangeBeyondTheRoomGiven)
{
    // Weekly changes all year: more than a year of real data holds, and
    // each finder reports them all, writing as many as it has room for.
    std::vector<table_change> table;
    for (int week = 0; week < 52; ++week)
        table.push_back({year_2026 + (7 * week + 3) * day + 3600, {week % 2 == 0 ? 3600 : 0, "BBB"}});
    const table_zone zone = zone_of(table);
    std::vector<seconds_t> instants;
    for (const table_change& c : table)
        instants.push_back(c.at);
    offset_change found[2];
    const seconds_t last = year_2026 + 365 * day;
    EXPECT_EQ(count_of(posix_tz::find_offset_changes(table_source(zone), year_2026, last, found, 2)), 52);
    EXPECT_EQ(found[1].at, table[1].at);
    EXPECT_EQ(count_of(posix_tz::find_offset_changes_at(table_source(zone), year_2026, last, instants.data(), 52, true,
                                                        nullptr, found, 2)),
              52);
    EXPECT_EQ(found[1].at, table[1].at);
}

// A table whose query fails from an instant on, as a 32-bit localtime_r
// does past 2038-01-19 03:14:07 UTC.
struct failing_table {
    table_zone zone;
    seconds_t unconvertible_from;
};

bool failing_query(void* context, seconds_t instant, local_time_type* type)
{
    const failing_table* table = static_cast<const failing_table*>(context);
    return instant < table->unconvertible_from && table_query(const_cast<table_zone*>(&table->zone), instant, type);
}

TEST(OffsetChanges, AnInstantThatCannotBeConvertedFailsTheSearch)
{
    failing_table table = {zone_of({{year_2026 + 100 * day, {3600, "BBB"}}}), 0};
    const posix_tz::local_time_source source = {failing_query, &table};
    const seconds_t candidates[] = {year_2026 + 100 * day};
    const seconds_t last = year_2026 + 365 * day;
    offset_change found[4];
    // The scan, and the search at given instants, which also asks at both
    // ends of the interval: the last second must be convertible too.
    for (const seconds_t from : {year_2026, year_2026 + 100 * day, year_2026 + 200 * day, last}) {
        table.unconvertible_from = from;
        EXPECT_EQ(posix_tz::find_offset_changes(source, year_2026, last, found, 4).failure,
                  posix_tz::layer_failure::unconvertible_instant)
            << from;
        EXPECT_EQ(
            posix_tz::find_offset_changes_at(source, year_2026, last, candidates, 1, true, nullptr, found, 4).failure,
            posix_tz::layer_failure::unconvertible_instant)
            << from;
    }
}

// A table that counts the questions asked of it.
struct counted_table {
    table_zone zone;
    int questions;
};

bool counted_query(void* context, seconds_t instant, local_time_type* type)
{
    counted_table* table = static_cast<counted_table*>(context);
    ++table->questions;
    return table_query(&table->zone, instant, type);
}

TEST(OffsetChanges, AnAnswerInHandStandsForTheCandidateBeforeIt)
{
    // Daylight time from 100 days into 2026 to 300 days in: the answer at
    // an instant after either change, or before both, is the one at the
    // change before it (or at the start), with its clock set back: the
    // same changes, one question fewer.
    const table_zone zone = zone_of({{year_2026 + 100 * day, {3600, "BBB"}}, {year_2026 + 300 * day, {0, "AAA"}}});
    const seconds_t candidates[] = {year_2026 + 100 * day, year_2026 + 300 * day};
    const seconds_t last = year_2026 + 365 * day;
    for (const seconds_t now : {year_2026 + 10 * day, year_2026 + 150 * day, year_2026 + 350 * day}) {
        SCOPED_TRACE(now);
        counted_table asked = {zone, 0};
        const posix_tz::local_time_source source = {counted_query, &asked};
        posix_tz::known_answer known;
        known.at = now;
        table_query(const_cast<table_zone*>(&zone), now, &known.type);
        offset_change with[4], without[4];
        ASSERT_EQ(
            count_of(posix_tz::find_offset_changes_at(source, year_2026, last, candidates, 2, false, &known, with, 4)),
            2);
        EXPECT_EQ(asked.questions, 2);
        ASSERT_EQ(count_of(posix_tz::find_offset_changes_at(source, year_2026, last, candidates, 2, false, nullptr,
                                                            without, 4)),
                  2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(with[i].at, without[i].at);
            EXPECT_EQ(with[i].before.utc_offset, without[i].before.utc_offset);
            EXPECT_EQ(with[i].after.utc_offset, without[i].after.utc_offset);
            EXPECT_EQ(with[i].after.clock, without[i].after.clock);
        }
    }
}

} // namespace
