// GetTimeZoneInformation itself, alone in its file, so that a program may
// link the layer with a clock of its own instead (the benchmark's, at a
// fixed instant).
#include <time.h>

#include "posix_time_zone.h"

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    return posix_tz::time_zone_information_now(time, tzi);
}
