// The host layer behind GetTimeZoneInformation on POSIX systems.
#ifndef POSIX_TIME_ZONE_H
#define POSIX_TIME_ZONE_H

#include <cstdint>
#include <ctime>

#include "time_zone_api.h"

// The record that GetTimeZoneInformation gives at `instant`: the rules of
// the local calendar year that contains it, and the status in force then.
DWORD GetTimeZoneInformationAt(std::time_t instant, LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// The year is scanned by sampling the UTC offset this many seconds apart and
// bisecting between samples that differ.  Two changes closer together than
// the step could hide each other, so it must stay below the shortest stretch
// between two changes anywhere in the zone data (3 days 23:40, Africa/Freetown
// in 1939); the tests check the installed data against it.
constexpr std::int64_t time_zone_scan_step = 3 * 86400 + 12 * 3600;

#endif
