// Windows' TIME_ZONE_INFORMATION from the changes of UTC offset in a local
// calendar year (see docs/linux-conventions.md for the conventions).
#ifndef TIME_ZONE_RECORD_H
#define TIME_ZONE_RECORD_H

#include "civil_time.h"
#include "offset_changes.h"
#include "time_zone_api.h"

namespace posix_tz {

// The changes of `found` whose moment, on the clock in force before them,
// falls in the local calendar year `year`, written in order to `in_year`
// (which may be `found` itself); returns how many.
int changes_in_year(year_t year, const offset_change* found, int found_count, offset_change* in_year);

// Fills the record, zeroed by the caller, of a year without changes, with
// the local time type `in_force` all year: the bias and the two names (the
// rules and the other biases stay zero).  Returns the status,
// TIME_ZONE_ID_UNKNOWN.
DWORD record_without_changes(const local_time_type& in_force, LPTIME_ZONE_INFORMATION tzi);

// The record of a year with `count` (at least one) changes, `offset_now`
// being the UTC offset in force at the instant asked about.  `source`
// answers for other years where a rule's week must be decided.  Returns
// the status.
DWORD record_from_changes(const local_time_source& source, year_t year, const offset_change* changes, int count,
                          long offset_now, LPTIME_ZONE_INFORMATION tzi);

} // namespace posix_tz

#endif
