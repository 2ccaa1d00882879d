// What the tests need of the layer beyond its API.
#ifndef POSIX_TIME_ZONE_INTERNAL_H
#define POSIX_TIME_ZONE_INTERNAL_H

#include "posix_time_zone.h"

namespace posix_tz {

// The same record, always found by scanning the year through localtime_r,
// never by proof from the zone file; for the tests that compare the two.
DWORD GetTimeZoneInformationByScanAt(time_t instant, LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

} // namespace posix_tz

#endif
