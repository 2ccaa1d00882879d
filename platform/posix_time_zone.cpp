// GetTimeZoneInformation for POSIX systems.
//
// The record is built from the C library's own view of local time
// (localtime_r, with tm_gmtoff, tm_zone and the clock fields), so it
// honours TZ and /etc/localtime exactly as every other program on the
// machine does.  The parts, each in its own file:
//
//   offset_changes.cpp    finds the changes of UTC offset in an interval,
//                         asking only for the local time at an instant;
//   zone_map.cpp          follows glibc to the data it reads for TZ (a
//                         zone file, tzif.cpp; a rule string,
//                         tz_string.cpp), which says where the offset
//                         can change, so that the C library is asked there
//                         alone (the map never supplies an offset);
//   time_zone_record.cpp  turns the year's changes into Windows' record;
//   civil_time.cpp        calendar arithmetic.
#include "posix_time_zone.h"

#include <errno.h>
#include <stdlib.h>

#include "offset_changes.h"
#include "posix_time_zone_internal.h"
#include "time_zone_record.h"
#include "zone_map.h"

namespace posix_tz {

namespace {

// The year's window reaches at least this far beyond the local year, and
// further where an offset is larger, so that every change whose moment on
// its own clock falls in the year is inside it.
const seconds_t least_margin = 26 * seconds_per_hour;

// A window grown for offsets beyond the margin is grown at most this many
// times: each time, only because the C library named a still larger one.
const int most_window_growths = 8;

// Room on the stack for a year's changes and for the map's instants of
// change in it: real zone data has at most a handful a year.  Crafted
// data may have more; they get room on the heap, and none is dropped.
const int room_on_stack = 16;

// What the searches return when there is no memory for what they found,
// and when the C library's answers changed between two searches of the
// same window (its data replaced meanwhile).  Either way there is no
// record.
const int no_room = -2;
const int answers_changed = -3;

// A C library converts every instant whose year fits the int of tm_year
// (2^31 years each way); within half of that, it need not be asked.
const year_t years_surely_converted = year_t(1) << 30;

// The C library, and the map it is checked against: its answers must be
// the map's, or the map is not the C library's data (a zone file replaced
// since the C library read it), and the year is scanned instead.
struct c_library {
    const zone_map* map;    // null: nothing to check
    bool check_each_answer; // each answer checked as it comes (else its caller checks)
    bool map_unusable;      // the map disagrees with the C library, or cannot tell the year
};

// Notes whether the map gives `utc_offset` at `instant`.
void check_offset(c_library* library, seconds_t instant, long utc_offset)
{
    map_type expected;
    if (!map_type_at(*library->map, instant, &expected) || expected.utc_offset != utc_offset)
        library->map_unusable = true;
}

bool c_library_local_time(void* context, seconds_t instant, local_time_type* type)
{
    const time_t t = static_cast<time_t>(instant);
    struct tm tm;
    if (static_cast<seconds_t>(t) != instant || localtime_r(&t, &tm) == nullptr)
        return false;
    type->utc_offset = tm.tm_gmtoff;
    type->abbreviation = tm.tm_zone;
    type->clock = days_from_civil(tm.tm_year + year_t(1900), static_cast<unsigned>(tm.tm_mon + 1),
                                  static_cast<unsigned>(tm.tm_mday)) *
                      seconds_per_day +
                  tm.tm_hour * seconds_per_hour + tm.tm_min * seconds_per_minute + tm.tm_sec;
    c_library* library = static_cast<c_library*>(context);
    if (library->map != nullptr && library->check_each_answer)
        check_offset(library, instant, tm.tm_gmtoff);
    return true;
}

// By the map, does the offset change from `before` to `after` exactly
// when a clock `clock_offset` seconds east of UTC reads `reading`?  The
// map decides where the zone's changes are in other years (its changes of
// this year are the C library's, checked); in a file with leap seconds the
// C library is asked, since its clock then runs apart from the instant.
int c_library_change_at_reading(void* context, seconds_t reading, long clock_offset, long before, long after)
{
    const zone_map* map = static_cast<c_library*>(context)->map;
    if (map == nullptr || map->file.largest_leap_correction != 0)
        return -1;
    return map_change_at(*map, reading - clock_offset, before, after);
}

// True if the C library's changes are the map's: the same instants with
// the same offsets after them, from the map's offset at `first` on.
bool changes_are_the_maps(const zone_map& map, seconds_t first, const seconds_t* instants, const long* offsets,
                          int count, const offset_change* changes, int found)
{
    map_type at_first;
    if (!map_type_at(map, first, &at_first))
        return false;
    long offset = at_first.utc_offset;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        if (offsets[i] == offset)
            continue; // the abbreviation alone changes
        if (next == found || changes[next].at != instants[i] || changes[next].after.utc_offset != offsets[i] ||
            changes[next].before.utc_offset != offset)
            return false;
        offset = offsets[i];
        ++next;
    }
    return next == found;
}

// The changes of offset in [first, last], from the map's instants of
// change or, without one, by scanning.  As find_offset_changes: writes
// the first `capacity`, returns how many there are, or
// unconvertible_instant, or no_room.  (answers_changed is the caller's.)
int find_changes(const local_time_source& source, c_library* library, const known_answer& now, seconds_t first,
                 seconds_t last, offset_change* changes, int capacity)
{
    if (library->map == nullptr)
        return find_offset_changes(source, first, last, changes, capacity);
    seconds_t instants_on_stack[room_on_stack];
    long offsets_on_stack[room_on_stack];
    seconds_t* instants = instants_on_stack;
    long* offsets = offsets_on_stack;
    int count = map_changes(*library->map, first, last, instants, offsets, room_on_stack);
    if (count > room_on_stack) {
        instants = static_cast<seconds_t*>(malloc(sizeof(seconds_t) * static_cast<size_t>(count)));
        offsets = static_cast<long*>(malloc(sizeof(long) * static_cast<size_t>(count)));
        const int room = count;
        count = instants != nullptr && offsets != nullptr
                    ? map_changes(*library->map, first, last, instants, offsets, room)
                    : no_room;
    }
    if (count == -1) {
        // The map cannot tell this window (glibc's answer in year 0 under a
        // rule string cut short depends on the years asked before): scan.
        library->map_unusable = true;
        count = unconvertible_instant;
    }
    // Only at the ends of time can an instant of the window fail to convert.
    const bool ask_ends = floor_div(last, seconds_per_day) / 366 >= years_surely_converted ||
                          floor_div(first, seconds_per_day) / 366 <= -years_surely_converted;
    int found = count;
    if (count >= 0) {
        // The answer at the instant asked about stands for the one at the
        // map's change before it, where the clock runs with the instant.
        const known_answer* known = library->map->file.largest_leap_correction == 0 ? &now : nullptr;
        found = find_offset_changes_at(source, first, last, instants, count, ask_ends, known, changes, capacity);
        if (found >= 0 && found <= capacity &&
            !changes_are_the_maps(*library->map, first, instants, offsets, count, changes, found))
            library->map_unusable = true;
    }
    if (instants != instants_on_stack)
        free(instants);
    if (offsets != offsets_on_stack)
        free(offsets);
    return found;
}

// The window of the local year `year` for the offsets `lowest` to
// `highest` and a clock up to `leap_reach` seconds apart from the instant.
// Changes are found in (first, last], so the window starts a second before
// the earliest instant whose clock can read the year's first second: a
// change there belongs to the year.
void year_window(year_t year, long lowest, long highest, seconds_t leap_reach, seconds_t* first, seconds_t* last)
{
    const seconds_t before = highest + leap_reach > least_margin ? highest + leap_reach : least_margin;
    const seconds_t after = leap_reach - lowest > least_margin ? leap_reach - lowest : least_margin;
    *first = days_from_civil(year, 1, 1) * seconds_per_day - before - 1;
    *last = days_from_civil(year + 1, 1, 1) * seconds_per_day + after;
}

// The record at `instant`, with local time from `source`, at the map's
// instants of change or, without a map, by scanning.
DWORD time_zone_information_at(const local_time_source& source, c_library* library, seconds_t instant,
                               LPTIME_ZONE_INFORMATION tzi)
{
    *tzi = TIME_ZONE_INFORMATION();
    local_time_type in_force;
    if (!local_time_at(source, instant, &in_force))
        return TIME_ZONE_ID_INVALID;
    const zone_map* map = library->map;
    if (map != nullptr)
        check_offset(library, instant, in_force.utc_offset);
    const year_t year = civil_from_days(floor_div(in_force.clock, seconds_per_day)).year;
    const known_answer now = {instant, in_force};
    const seconds_t leap_reach = map != nullptr ? map->file.largest_leap_correction + 1 : 0;

    offset_change on_stack[room_on_stack];
    offset_change* changes = on_stack;
    int count = unconvertible_instant;
    long lowest = in_force.utc_offset;
    long highest = in_force.utc_offset;
    for (int growth = 0; growth <= most_window_growths; ++growth) {
        seconds_t first, last;
        year_window(year, lowest, highest, leap_reach, &first, &last);
        if (changes != on_stack)
            free(changes);
        changes = on_stack;
        count = find_changes(source, library, now, first, last, changes, room_on_stack);
        if (count > room_on_stack) {
            changes = static_cast<offset_change*>(malloc(sizeof(offset_change) * static_cast<size_t>(count)));
            const int room = count;
            count = changes != nullptr ? find_changes(source, library, now, first, last, changes, room) : no_room;
            if (count > room)
                count = answers_changed;
        }
        // The offsets the C library named in the window: if any is beyond
        // the window's margin, the year's changes may reach beyond it.
        for (int i = 0; i < count; ++i) {
            lowest = changes[i].after.utc_offset < lowest ? changes[i].after.utc_offset : lowest;
            lowest = changes[i].before.utc_offset < lowest ? changes[i].before.utc_offset : lowest;
            highest = changes[i].after.utc_offset > highest ? changes[i].after.utc_offset : highest;
            highest = changes[i].before.utc_offset > highest ? changes[i].before.utc_offset : highest;
        }
        seconds_t wanted_first, wanted_last;
        year_window(year, lowest, highest, leap_reach, &wanted_first, &wanted_last);
        if (count < 0 || (wanted_first >= first && wanted_last <= last))
            break;
        if (growth == most_window_growths)
            count = no_room; // ever larger offsets: no window holds the year
    }

    // A year the C library cannot describe has no record: the query fails.
    DWORD status = TIME_ZONE_ID_INVALID;
    if (count >= 0 && !library->map_unusable) {
        // Other years are asked one instant at a time: each answer checked.
        library->check_each_answer = true;
        const int in_year = changes_in_year(year, changes, count, changes);
        status = in_year == 0 ? record_without_changes(in_force, tzi)
                              : record_from_changes(source, year, changes, in_year, in_force.utc_offset, tzi);
    }
    if (changes != on_stack)
        free(changes);
    return status;
}

} // namespace

DWORD GetTimeZoneInformationAt(time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    zone_map map;
    load_zone_map(&map);
    bool scan = map.kind == map_none;
    DWORD status = TIME_ZONE_ID_INVALID;
    if (!scan) {
        c_library library = {&map, false, false};
        const local_time_source source = {c_library_local_time, c_library_change_at_reading, &library};
        status = time_zone_information_at(source, &library, instant, tzi);
        // The map is not the C library's data (a zone file replaced since
        // the C library read it), or cannot tell the year: scan it instead.
        scan = library.map_unusable;
    }
    if (scan)
        status = scanned_time_zone_information_at(instant, tzi);
    release_zone_map(&map);
    return status;
}

DWORD scanned_time_zone_information_at(time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    c_library library = {nullptr, false, false};
    const local_time_source source = {c_library_local_time, nullptr, &library};
    // Without a map nothing tells whether the C library's first answer
    // changed its data: glibc reads "posixrules" in the middle of its first
    // conversion past a zone file's last transition, where the footer names
    // a daylight time without rules.  Its answers from then on are the ones
    // every later question gets, `date`'s included: the instant is asked
    // once before the year is scanned.
    local_time_type first_answer;
    local_time_at(source, instant, &first_answer);
    return time_zone_information_at(source, &library, instant, tzi);
}

DWORD time_zone_information_from(const local_time_source& source, seconds_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    c_library no_map = {nullptr, false, false};
    return time_zone_information_at(source, &no_map, instant, tzi);
}

DWORD time_zone_information_now(time_t (*clock)(time_t*), LPTIME_ZONE_INFORMATION tzi)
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
