// The report as it will be on 1 June 2040 at noon UTC: the program's own
// main with GetTimeZoneInformation on a stopped clock, so that the
// benchmark measures the years past a zone file's table (2038 on), where
// glibc reads the file's footer on every conversion.
#include <time.h>

#include "posix_time_zone.h"

namespace {

const time_t june_2040 = 2222164800; // 2040-06-01 12:00:00 UTC

time_t stopped_clock(time_t* now)
{
    if (now != nullptr)
        *now = june_2040;
    return june_2040;
}

} // namespace

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    return posix_tz::time_zone_information_now(stopped_clock, tzi);
}
