// The layer through its seams: a clock that fails, and local time from a
// table that cannot describe every instant, as a C library with a 32-bit
// time_t cannot past 2038-01-19 03:14:07 UTC.  Never another instant's
// record: a query the layer cannot answer gives TIME_ZONE_ID_INVALID with a
// zeroed record.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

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
    const posix_tz::local_time_source new_york = {new_york_32_bit, nullptr};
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

// Copies `from` to `to` whole, as a package manager replaces a file: a new
// file renamed over the old one.
void replace_file(const std::string& from, const std::string& to)
{
    const std::string next = to + ".next";
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(next, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(std::rename(next.c_str(), to.c_str()), 0);
}

// The record under TZ=path, read afresh by the C library: TZ is set to
// another value first, since glibc reads a file again only for a new TZ.
DWORD record_read_afresh(const std::string& path, seconds_t instant, TIME_ZONE_INFORMATION* tzi)
{
    setenv("TZ", "UTC0", 1);
    tzset();
    setenv("TZ", path.c_str(), 1);
    tzset();
    return posix_tz::GetTimeZoneInformationAt(static_cast<time_t>(instant), tzi);
}

TEST(Seams, AZoneFileReplacedUnderTheCallerGivesTheRecordOfOneOfThem)
{
    // A long-running caller with TZ naming a file, which a tzdata upgrade
    // replaces: the C library keeps the copy it read while TZ is
    // unchanged, and the record must be that copy's, or the new file's,
    // never a mixture.  New York's rules replaced by Chicago's: the same
    // dates, an hour apart.
    const std::string zoneinfo = "/usr/share/zoneinfo/";
    if (access((zoneinfo + "America/New_York").c_str(), R_OK) != 0 ||
        access((zoneinfo + "America/Chicago").c_str(), R_OK) != 0)
        GTEST_SKIP() << "needs America/New_York and America/Chicago in " << zoneinfo;
    char directory[] = "/tmp/seam_test.XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/zone";
    const seconds_t july_2026 = utc(2026, 7, 1);

    replace_file(zoneinfo + "America/New_York", path);
    TIME_ZONE_INFORMATION new_york = filled();
    const DWORD new_york_status = record_read_afresh(path, july_2026, &new_york);

    replace_file(zoneinfo + "America/Chicago", path);
    tzset(); // TZ unchanged: the C library keeps New York
    TIME_ZONE_INFORMATION replaced = filled();
    const DWORD replaced_status = posix_tz::GetTimeZoneInformationAt(static_cast<time_t>(july_2026), &replaced);

    TIME_ZONE_INFORMATION chicago = filled();
    const DWORD chicago_status = record_read_afresh(path, july_2026, &chicago);
    unsetenv("TZ");
    tzset();
    unlink(path.c_str());
    rmdir(directory);

    EXPECT_EQ(new_york_status, TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(new_york.DaylightDate.wHour, 2);
    EXPECT_NE(std::memcmp(&new_york, &chicago, sizeof new_york), 0);
    const bool is_new_york =
        replaced_status == new_york_status && std::memcmp(&replaced, &new_york, sizeof replaced) == 0;
    const bool is_chicago = replaced_status == chicago_status && std::memcmp(&replaced, &chicago, sizeof replaced) == 0;
    EXPECT_TRUE(is_new_york || is_chicago) << "status " << replaced_status << ", DaylightDate "
                                           << replaced.DaylightDate.wMonth << "/" << replaced.DaylightDate.wDay;
}

} // namespace
