// What the tests need of the layer beyond its API: the same record found by
// other means, and the layer's seams.
#ifndef POSIX_TIME_ZONE_INTERNAL_H
#define POSIX_TIME_ZONE_INTERNAL_H

#include "offset_changes.h"
#include "posix_time_zone.h"

namespace posix_tz {

// The same record, always found by scanning the year through localtime_r,
// never at the map's instants of change; for the tests that compare the
// two.
DWORD scanned_time_zone_information_at(time_t instant, LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// The record at `instant`, with every local time asked of `source` instead
// of the C library, the year scanned.
DWORD time_zone_information_from(const local_time_source& source, seconds_t instant,
                                 LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

} // namespace posix_tz

#endif
