// The host layer behind GetTimeZoneInformation on POSIX systems: Windows'
// time-zone record, built from the C library's own view of local time.
#ifndef POSIX_TIME_ZONE_H
#define POSIX_TIME_ZONE_H

#include <time.h>

#include "time_zone_api.h"

namespace posix_tz {

// The record that GetTimeZoneInformation gives at `instant`: the rules of
// the local calendar year that contains it, and the status in force then.
// Call tzset() first if TZ has changed, as for localtime_r.
DWORD GetTimeZoneInformationAt(time_t instant, LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// GetTimeZoneInformation with the current time from `clock`, which behaves
// as time() does: the system's clock for the program, a stopped one for
// the benchmark and the tests.
DWORD time_zone_information_now(time_t (*clock)(time_t*), LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

} // namespace posix_tz

#endif
