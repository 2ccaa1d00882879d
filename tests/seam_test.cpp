// The layer through its seams: a clock that fails, and local time from a
// table that cannot describe every instant, as a C library with a 32-bit
// time_t cannot past 2038-01-19 03:14:07 UTC.  Never another instant's
// record: a query the layer cannot answer gives TIME_ZONE_ID_INVALID with a
// zeroed record.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "posix_time_zone_internal.h"
#include "utc.h"

namespace {

using posix_tz::local_time_type;
using posix_tz::seconds_t;

const seconds_t hour = posix_tz::seconds_per_hour;
const seconds_t day = posix_tz::seconds_per_day;
const seconds_t last_32_bit_second = INT32_MAX;                    // the largest 32-bit time_t: 2038-01-19 03:14:07 UTC
const seconds_t early_march_2037 = last_32_bit_second - 320 * day; // 4 March, in EST

// New York's offsets in 2037 and 2038, as a 32-bit C library gives them:
// EDT from 8 March to 1 November 2037 and from 14 March 2038, at 02:00 of
// the clock in force before each change, and nothing past its last second.
bool new_york_32_bit(void*, seconds_t instant, local_time_type* type)
{
    const seconds_t edt_2037 = utc(2037, 3, 8, 7 * hour);  // 02:00 EST
    const seconds_t est_2037 = utc(2037, 11, 1, 6 * hour); // 02:00 EDT
    const seconds_t edt_2038 = utc(2038, 3, 14, 7 * hour); // 02:00 EST
    if (instant > last_32_bit_second)
        return false;
    const bool daylight = (instant >= edt_2037 && instant < est_2037) || instant >= edt_2038;
    const long offset = daylight ? -4 * hour : -5 * hour;
    *type = {offset, daylight ? "EDT" : "EST", instant + offset};
    return true;
}

TIME_ZONE_INFORMATION filled()
{
    TIME_ZONE_INFORMATION tzi;
    std::memset(&tzi, 0xA5, sizeof tzi);
    return tzi;
}

bool is_zero(const TIME_ZONE_INFORMATION& tzi)
{
    static const TIME_ZONE_INFORMATION zero = {};
    return std::memcmp(&tzi, &zero, sizeof tzi) == 0;
}

TEST(Seams, AYearTheQueryCannotDescribeHasNoRecord)
{
    // 2037 is whole: its rules.  In 2038 the year's window reaches past the
    // last second, before and after that second itself.
    const posix_tz::local_time_source new_york = {new_york_32_bit, nullptr, nullptr};
    TIME_ZONE_INFORMATION tzi = filled();
    EXPECT_EQ(posix_tz::time_zone_information_from(new_york, early_march_2037, &tzi), TIME_ZONE_ID_STANDARD);
    EXPECT_EQ(tzi.DaylightDate.wMonth, 3);
    EXPECT_EQ(tzi.StandardDate.wMonth, 11);
    for (const seconds_t instant : {last_32_bit_second - 9 * day, last_32_bit_second, last_32_bit_second + day}) {
        tzi = filled();
        EXPECT_EQ(posix_tz::time_zone_information_from(new_york, instant, &tzi), TIME_ZONE_ID_INVALID) << instant;
        EXPECT_TRUE(is_zero(tzi)) << instant;
    }
}

time_t failing_clock(time_t* now)
{
    errno = EOVERFLOW; // as a 32-bit time() past 2038
    if (now != nullptr)
        *now = static_cast<time_t>(-1);
    return static_cast<time_t>(-1);
}

time_t last_second_of_1969(time_t* now)
{
    // time() succeeds, and -1 is the instant; as on success, errno is left
    // as it was.
    if (now != nullptr)
        *now = static_cast<time_t>(-1);
    return static_cast<time_t>(-1);
}

TEST(Seams, AFailedClockGivesInvalidAndZeros)
{
    TIME_ZONE_INFORMATION tzi = filled();
    EXPECT_EQ(posix_tz::time_zone_information_now(failing_clock, &tzi), TIME_ZONE_ID_INVALID);
    EXPECT_TRUE(is_zero(tzi));
    // The instant -1 itself is no failure, whatever errno held before.
    tzi = filled();
    errno = ENOENT;
    EXPECT_NE(posix_tz::time_zone_information_now(last_second_of_1969, &tzi), TIME_ZONE_ID_INVALID);
}

} // namespace
