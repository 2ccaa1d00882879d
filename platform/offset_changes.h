// Finds the changes of UTC offset in an interval, given only a way to ask
// for the local time at an instant.
#ifndef OFFSET_CHANGES_H
#define OFFSET_CHANGES_H

#include "civil_time.h"
#include "layer_result.h"

namespace posix_tz {

// The local time in force at an instant, as the C library gives it.
struct local_time_type {
    long utc_offset;          // seconds east of UTC
    const char* abbreviation; // owned by the C library
    seconds_t clock;          // the local date and time, as seconds since 1970-01-01 00:00 on that clock
};

// Where local time comes from: `query` fills *type with the local time at
// an instant and returns false if the instant cannot be converted, or is
// not to be asked (the C library far outside any real calendar, or where
// asking would change its data; a map where it cannot tell).
struct local_time_source {
    bool (*query)(void* context, seconds_t instant, local_time_type* type);
    void* context;
};

inline bool local_time_at(const local_time_source& source, seconds_t instant, local_time_type* type)
{
    return source.query(source.context, instant, type);
}

// A UTC offset and the abbreviation the C library gives it: a
// local_time_type without its clock.
struct offset_with_name {
    long utc_offset;
    const char* abbreviation;
};

struct offset_change {
    seconds_t at; // the first second of the new offset
    offset_with_name before;
    local_time_type after; // its clock is the one read at `at`
};

// The clock time at a change, on a clock `clock_offset` seconds east of
// UTC: the C library's clock at the change, set back by the difference of
// the offsets.  (With leap seconds, it is not the instant plus the offset.)
inline seconds_t clock_at_change(const offset_change& c, long clock_offset)
{
    return c.after.clock - c.after.utc_offset + clock_offset;
}

// The interval is sampled, and the samples must not step over a change and
// back: each step stays below the shortest stretch between two changes in
// the zone data, 6 days 23 h from 1970 on (Brazil in 2000) and
// 3 days 23 h 40 min before (Africa/Freetown in 1939).  A test checks the
// tables of the installed zone files against both, not the years their
// footers' rules give.  Both are whole quarter hours, on which the samples
// fall.
const seconds_t quarter_hour = 15 * seconds_per_minute;
const seconds_t scan_step_since_1970 = 6 * seconds_per_day + 22 * seconds_per_hour + 45 * seconds_per_minute;
const seconds_t scan_step_before_1970 = 3 * seconds_per_day + 23 * seconds_per_hour + 30 * seconds_per_minute;

// Writes the changes of UTC offset in (start, last], where start is `first`
// rounded down to a quarter hour, in order, to `changes`: the first
// `capacity` of them.  Returns how many there are, or fails with
// unconvertible_instant where an instant cannot be converted (the C
// library cannot describe the interval).  A change of abbreviation alone
// is not a change.
// The interval is sampled (see the scan steps above), up to one step past
// `last`.
count_result find_offset_changes(const local_time_source& source, seconds_t first, seconds_t last,
                                 offset_change* changes, int capacity);

// An answer of the C library already in hand: the local time at `at`.
struct known_answer {
    seconds_t at;
    local_time_type type;
};

// The same, where the offset can change only at `candidates` (in order,
// none repeated, all in (first, last]): the C library is asked at each
// candidate and, for the offset before the first, at `first`; where
// `ask_ends`, also at `first` and `last` whatever the candidates, so that
// an instant of the interval that cannot be converted fails the search
// (the caller need not ask where every instant surely converts).  Where
// `known` (an answer in hand) is given (only where the clock runs with the instant: no leap
// seconds), the candidate before it, or `first` unless `ask_ends`, is not
// asked again.
count_result find_offset_changes_at(const local_time_source& source, seconds_t first, seconds_t last,
                                    const seconds_t* candidates, int candidate_count, bool ask_ends,
                                    const known_answer* known, offset_change* changes, int capacity);

} // namespace posix_tz

#endif
