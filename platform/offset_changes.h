// Finds the changes of UTC offset in an interval, given only a way to ask
// for the offset at an instant.
#ifndef OFFSET_CHANGES_H
#define OFFSET_CHANGES_H

#include "civil_time.h"

namespace posix_tz {

// The local time in force at an instant, as the C library gives it.
struct local_time_type {
    long utc_offset;          // seconds east of UTC
    const char* abbreviation; // owned by the C library
};

// Fills *type with the local time type at `instant`; false if the instant
// cannot be converted (only far outside any real calendar).
typedef bool (*local_time_query)(seconds_t instant, local_time_type* type);

struct offset_change {
    seconds_t at; // the first second of the new offset
    local_time_type before;
    local_time_type after;
};

// The interval is sampled, and the samples must not step over a change and
// back: each step stays below the shortest stretch between two changes in
// the zone data, 6 days 23 h from 1970 on (Brazil in 2000) and
// 3 days 23 h 40 min before (Africa/Freetown in 1939).  The tests check the
// installed data against both.  Both are whole quarter hours, on which the
// samples fall.
const seconds_t quarter_hour = 15 * seconds_per_minute;
const seconds_t scan_step_since_1970 = 6 * seconds_per_day + 22 * seconds_per_hour + 45 * seconds_per_minute;
const seconds_t scan_step_before_1970 = 3 * seconds_per_day + 23 * seconds_per_hour + 30 * seconds_per_minute;

// What the change finders return when an instant cannot be converted: the
// C library cannot describe the interval.
const int unconvertible_instant = -1;

// Writes the changes of UTC offset in [first, last], in order, to
// `changes`: the first `capacity` of them.  Returns how many there are, or
// unconvertible_instant.  A change of abbreviation alone is not a change.
// The interval is sampled (see the scan steps above).
int find_offset_changes(local_time_query query, seconds_t first, seconds_t last, offset_change* changes, int capacity);

// The same, where the offset can change only at `candidates` (in order,
// none repeated): each is a change if the offset there differs from the
// second's before, which is asked only before the first of them.
int find_offset_changes_at(local_time_query query, const seconds_t* candidates, int candidate_count,
                           offset_change* changes, int capacity);

} // namespace posix_tz

#endif
