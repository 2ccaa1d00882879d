// The host layer behind GetTimeZoneInformation on POSIX systems.
#ifndef POSIX_TIME_ZONE_H
#define POSIX_TIME_ZONE_H

#include <cstdint>
#include <ctime>

#include "time_zone_api.h"

// The record that GetTimeZoneInformation gives at `instant`: the rules of
// the local calendar year that contains it, and the status in force then.
DWORD GetTimeZoneInformationAt(std::time_t instant, LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// The same record, always found by scanning the year through localtime_r,
// never by proof from the zone file; for the tests that compare the two.
DWORD GetTimeZoneInformationByScanAt(std::time_t instant, LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// The year is scanned by sampling the UTC offset and bisecting between
// samples that differ.  Two changes closer together than the step could hide
// each other, so the step stays below the shortest stretch between two
// changes in the zone data: 6 days 23 h from 1970 on (Brazil in 2000), and
// 3 days 23 h 40 min before (Africa/Freetown in 1939).  The tests check the
// installed data against both.  Both are whole quarter hours, on which the
// samples fall.
constexpr std::int64_t time_zone_scan_step = 667 * 900;
constexpr std::int64_t time_zone_scan_step_before_1970 = 382 * 900;

#endif
