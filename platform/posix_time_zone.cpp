// GetTimeZoneInformation for POSIX systems.
//
// The record is built from the C library's own view of local time
// (localtime_r, with tm_gmtoff and tm_zone), so it honours TZ and
// /etc/localtime exactly as every other program on the machine does.  Four
// parts do the work, each in its own file:
//
//   offset_changes.cpp    finds the changes of UTC offset in an interval,
//                         asking only for the offset at an instant;
//   zone_file_map.cpp     reads from the zone file, where it can, the only
//                         instants at which the offset can change, so that
//                         the C library is asked there alone (the file
//                         never supplies an offset);
//   time_zone_record.cpp  turns the year's changes into Windows' record;
//   civil_time.cpp        calendar arithmetic.
#include "posix_time_zone.h"

#include <errno.h>
#include <stdlib.h>

#include "offset_changes.h"
#include "posix_time_zone_internal.h"
#include "time_zone_record.h"
#include "zone_file_map.h"

namespace posix_tz {

namespace {

// Further than any UTC offset: the year's window starts this far before the
// local year and ends this far after it, so that no change of the year is
// missed.
const seconds_t year_margin = 26 * seconds_per_hour;

// Room on the stack for a year's changes and for the zone file's instants
// of change in it: real zone data has at most a handful a year.  Crafted
// data may have more; they get room on the heap, and none is dropped.
const int room_on_stack = 16;

// The C library's local time type at `instant`.
bool c_library_local_time(seconds_t instant, local_time_type* type)
{
    const time_t t = static_cast<time_t>(instant);
    struct tm tm;
    if (static_cast<seconds_t>(t) != instant || localtime_r(&t, &tm) == nullptr)
        return false;
    type->utc_offset = tm.tm_gmtoff;
    type->abbreviation = tm.tm_zone;
    return true;
}

// The changes at the zone file's instants of change in [first, last], as
// find_offset_changes returns them, or no_zone_file_map.
int changes_by_zone_file(local_time_query query, seconds_t first, seconds_t last, offset_change* changes, int capacity)
{
    seconds_t on_stack[room_on_stack];
    seconds_t* instants = on_stack;
    int count = zone_file_change_instants(first, last, instants, room_on_stack);
    if (count > room_on_stack) {
        instants = static_cast<seconds_t*>(malloc(sizeof(seconds_t) * static_cast<size_t>(count)));
        const int room = count;
        count = instants != nullptr ? zone_file_change_instants(first, last, instants, room) : no_zone_file_map;
        if (count > room)
            count = no_zone_file_map; // the file changed between the two reads
    }
    const int found = count == no_zone_file_map ? no_zone_file_map
                                                : find_offset_changes_at(query, instants, count, changes, capacity);
    if (instants != on_stack)
        free(instants);
    return found;
}

// The changes of offset in [first, last]: where the zone file bounds them,
// at its instants of change alone, else by scanning.  As
// find_offset_changes: writes the first `capacity`, returns how many there
// are, or unconvertible_instant.
int find_changes(local_time_query query, seconds_t first, seconds_t last, bool may_read_zone_file,
                 offset_change* changes, int capacity)
{
    if (may_read_zone_file) {
        const int found = changes_by_zone_file(query, first, last, changes, capacity);
        if (found != no_zone_file_map)
            return found;
    }
    return find_offset_changes(query, first, last, changes, capacity);
}

// The record at `instant`, with local time from `query`.
DWORD time_zone_information_at(local_time_query query, seconds_t instant, bool may_read_zone_file,
                               LPTIME_ZONE_INFORMATION tzi)
{
    *tzi = TIME_ZONE_INFORMATION();
    local_time_type in_force;
    if (!query(instant, &in_force))
        return TIME_ZONE_ID_INVALID;
    const year_t year = civil_from_days(floor_div(instant + in_force.utc_offset, seconds_per_day)).year;
    const seconds_t first = days_from_civil(year, 1, 1) * seconds_per_day - year_margin;
    const seconds_t last = days_from_civil(year + 1, 1, 1) * seconds_per_day + year_margin;

    offset_change on_stack[room_on_stack];
    offset_change* changes = on_stack;
    int count = find_changes(query, first, last, may_read_zone_file, changes, room_on_stack);
    if (count > room_on_stack) {
        changes = static_cast<offset_change*>(malloc(sizeof(offset_change) * static_cast<size_t>(count)));
        const int room = count;
        count = changes != nullptr ? find_changes(query, first, last, may_read_zone_file, changes, room)
                                   : unconvertible_instant;
        if (count > room)
            count = unconvertible_instant; // the zone changed under us
    }

    // A year the C library cannot describe has no record: the query fails.
    DWORD status = TIME_ZONE_ID_INVALID;
    if (count != unconvertible_instant) {
        const int in_year = changes_in_year(year, changes, count, changes);
        status = in_year == 0 ? record_without_changes(in_force, tzi)
                              : record_from_changes(query, year, changes, in_year, in_force.utc_offset, tzi);
    }
    if (changes != on_stack)
        free(changes);
    return status;
}

} // namespace

DWORD GetTimeZoneInformationAt(time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    return time_zone_information_at(c_library_local_time, instant, true, tzi);
}

DWORD GetTimeZoneInformationByScanAt(time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    return time_zone_information_at(c_library_local_time, instant, false, tzi);
}

DWORD TimeZoneInformationFromQuery(local_time_query query, seconds_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    return time_zone_information_at(query, instant, false, tzi);
}

DWORD TimeZoneInformationNow(time_t (*clock)(time_t*), LPTIME_ZONE_INFORMATION tzi)
{
    // The system's current setting, as Windows gives it on every call: with
    // TZ unset glibc then reads /etc/localtime again if it has changed.
    tzset();
    time_t now;
    if (clock(&now) == static_cast<time_t>(-1)) {
        // -1 is a failure, or the instant 1969-12-31 23:59:59 UTC: only
        // errno tells, so ask again with errno cleared.  (errno only here:
        // touching it costs this short-lived process a symbol lookup.)
        errno = 0;
        if (clock(&now) == static_cast<time_t>(-1) && errno != 0) {
            *tzi = TIME_ZONE_INFORMATION();
            return TIME_ZONE_ID_INVALID; // no current time, so no current record
        }
    }
    return GetTimeZoneInformationAt(now, tzi);
}

} // namespace posix_tz

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    return posix_tz::TimeZoneInformationNow(time, tzi);
}
