// GetTimeZoneInformation for POSIX systems.
//
// The record is built from the C library's own view of local time
// (localtime_r, with tm_gmtoff, tm_zone and the clock fields), so it
// honours TZ and /etc/localtime exactly as every other program on the
// machine does.  A query goes down through the parts, each in its own
// file:
//
//   zone_map.cpp          the map of where the C library's offset can
//                         change: its own reading of its zone data, the
//                         one the build compiles in (zone_map.h), glibc's
//                         (glibc_zone.cpp, with glibc_tz_string.cpp for
//                         rule strings) or musl's (musl_zone.cpp), each
//                         defining the functions of
//                         zone_reading_functions.h, reading zone files
//                         through zone_file.cpp and tzif.cpp and asking
//                         secure_process.cpp whether the process is
//                         secure; the map never supplies an offset;
//   offset_changes.cpp    finds the changes of UTC offset in an interval,
//                         asking the C library at the map's instants, or
//                         without a map by scanning;
//   time_zone_record.cpp  turns the year's changes into Windows' record;
//   civil_time.cpp        calendar arithmetic.
//
// Above it, get_time_zone_information.cpp asks for the record now.
// Here: the C library's answers, checked against the map in one place, and
// the year's window.
#include "posix_time_zone.h"

#include <errno.h>

#include "offset_changes.h"
#include "posix_time_zone_internal.h"
#include "scratch_array.h"
#include "time_zone_record.h"
#include "zone_map.h"

namespace posix_tz {

namespace {

// The year's window reaches at least this far beyond the local year, and
// further where an offset is larger, so that every change whose moment on
// its own clock falls in the year is inside it.
const seconds_t least_margin = 26 * seconds_per_hour;

// A scanned window grown for offsets beyond the margin is grown at most
// this many times: each time, only because the C library named a still
// larger one.  (A map's window is sized once, by its data's offsets.)
const int most_window_growths = 8;

// Room on the stack for a year's changes and for the map's instants of
// change in it: real zone data has at most a handful a year.  Crafted
// data may have more; they get room on the heap, and none is dropped.
const int room_on_stack = 16;

// A C library converts every instant whose year fits the int of tm_year
// (2^31 years each way); within half of that, it need not be asked.
const year_t years_surely_converted = year_t(1) << 30;

// True if `instant` lies within years_surely_converted years of 366 days
// of 1970: a few more calendar years than that, well inside the int.
bool surely_converted(seconds_t instant)
{
    const int64_t years = floor_div(instant, seconds_per_day) / 366;
    return years < years_surely_converted && years > -years_surely_converted;
}

// The changes of offset in a year's window.
typedef scratch_array<offset_change, room_on_stack> window_changes;

// How the C library is asked: whether the abbreviations it gives can be
// read (tm_zone may point outside its data, zone_map.h), and from which
// instant on a question would change its data (map_data_changes_at).
struct c_library_view {
    bool abbreviations_readable;
    seconds_t data_changes_at;
};

// The C library's local time at `instant`, under the c_library_view at
// `view`: its abbreviation left out unless readable, and nothing asked at
// or past the instant where its data would change (false, as for an
// instant it cannot convert).
bool c_library_local_time(void* view, seconds_t instant, local_time_type* type)
{
    const c_library_view& v = *static_cast<const c_library_view*>(view);
    const time_t t = static_cast<time_t>(instant);
    struct tm tm;
    if (instant >= v.data_changes_at)
        return false;
    if (static_cast<seconds_t>(t) != instant || localtime_r(&t, &tm) == nullptr)
        return false;
    type->utc_offset = tm.tm_gmtoff;
    type->abbreviation = v.abbreviations_readable ? tm.tm_zone : nullptr;
    type->clock = days_from_civil(tm.tm_year + year_t(1900), static_cast<unsigned>(tm.tm_mon + 1),
                                  static_cast<unsigned>(tm.tm_mday)) *
                      seconds_per_day +
                  tm.tm_hour * seconds_per_hour + tm.tm_min * seconds_per_minute + tm.tm_sec;
    return true;
}

// Where a rule's week is asked, for a map of TZ's own rule string: the map,
// whose answers are the C library's (zone_map.h), with no leap seconds, so
// that the clock is the instant plus the offset, its name left out; and
// the C library itself beyond the years it surely converts, where it may
// not.
struct rule_string_view {
    const zone_map* map;
    const local_time_source* c_library;
};

bool rule_string_local_time(void* view, seconds_t instant, local_time_type* type)
{
    const rule_string_view& v = *static_cast<const rule_string_view*>(view);
    if (!surely_converted(instant))
        return local_time_at(*v.c_library, instant, type);
    zone_data_type in_map;
    if (!map_type_at(*v.map, instant, &in_map))
        return false;
    type->utc_offset = in_map.utc_offset;
    type->abbreviation = nullptr;
    type->clock = instant + in_map.utc_offset;
    return true;
}

// True if the C library's answers are the map's: its offset at the
// instant asked about, and its changes in the window from `first` on,
// the same instants with the same offsets after them.
bool answers_are_the_maps(const zone_map& map, const known_answer& now, seconds_t first, const seconds_t* instants,
                          const long* offsets, int count, const offset_change* changes, int found)
{
    zone_data_type at_now, at_first;
    if (!map_type_at(map, now.at, &at_now) || at_now.utc_offset != now.type.utc_offset ||
        !map_type_at(map, first, &at_first))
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

// The changes of offset in (first, last] by the map: the C library asked
// at the map's instants of change alone, and its answers checked against
// the map.  Room for them is made before the C library is asked, from the
// map's count, which bounds them, so that it is asked once.  Returns how
// many there are, or unconvertible_instant, or no_memory, or what the map
// fails with; or c_library_disagrees_with_map.
count_result changes_by_map(const local_time_source& source, const zone_map& map, const known_answer& now,
                            seconds_t first, seconds_t last, window_changes* changes)
{
    scratch_array<seconds_t, room_on_stack> instants;
    scratch_array<long, room_on_stack> offsets;
    count_result in_map = map_changes(map, first, last, instants.items, offsets.items, room_on_stack);
    if (in_map.failure == layer_failure::none && in_map.count > room_on_stack) {
        if (!instants.make_room(in_map.count) || !offsets.make_room(in_map.count))
            return failed(layer_failure::no_memory);
        in_map = map_changes(map, first, last, instants.items, offsets.items, in_map.count);
    }
    if (in_map.failure != layer_failure::none)
        return in_map;
    const int count = in_map.count;
    if (!changes->make_room(count))
        return failed(layer_failure::no_memory);
    // Only at the ends of time can an instant of the window fail to convert.
    const bool ask_ends = !surely_converted(first) || !surely_converted(last);
    // The answer at the instant asked about stands for the one at the map's
    // change before it, where the clock runs with the instant.
    const known_answer* known = map_leap_seconds(map) == 0 ? &now : nullptr;
    const count_result found = find_offset_changes_at(source, first, last, instants.items, count, ask_ends, known,
                                                      changes->items, changes->capacity);
    if (found.failure == layer_failure::none &&
        !answers_are_the_maps(map, now, first, instants.items, offsets.items, count, changes->items, found.count))
        return failed(layer_failure::c_library_disagrees_with_map);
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

// The changes of the window around the local year `year` by the map: the
// window is sized before the C library is asked, by every offset the map's
// data holds, so that a change at either end of the year out of any of
// them is inside it.  An offset the C library names beyond them is not
// the map's, and the map is then not used.
count_result changes_around_year_by_map(const local_time_source& source, const zone_map& map, const known_answer& now,
                                        year_t year, seconds_t leap_reach, window_changes* changes)
{
    long lowest = now.type.utc_offset;
    long highest = now.type.utc_offset;
    if (!map_offset_range(map, &lowest, &highest))
        return failed(layer_failure::map_cannot_tell);
    seconds_t first, last;
    year_window(year, lowest, highest, leap_reach, &first, &last);
    return changes_by_map(source, map, now, first, last, changes);
}

// The changes of the window around the local year `year`, by scanning:
// the window grows while the C library names offsets beyond its margin.
// Returns how many there are, or unconvertible_instant, or no_memory, or
// offsets_keep_growing, or answers_changed.
count_result scanned_changes_around_year(const local_time_source& source, const known_answer& now, year_t year,
                                         window_changes* changes)
{
    long lowest = now.type.utc_offset;
    long highest = now.type.utc_offset;
    for (int growth = 0;; ++growth) {
        seconds_t first, last;
        year_window(year, lowest, highest, 0, &first, &last);
        count_result found = find_offset_changes(source, first, last, changes->items, changes->capacity);
        if (found.failure == layer_failure::none && found.count > changes->capacity) {
            const int room = found.count;
            if (!changes->make_room(room))
                return failed(layer_failure::no_memory);
            found = find_offset_changes(source, first, last, changes->items, room);
            if (found.failure == layer_failure::none && found.count > room)
                return failed(layer_failure::answers_changed);
        }
        if (found.failure != layer_failure::none)
            return found;
        const int count = found.count;
        // The offsets the C library named in the window: if any is beyond
        // the window's margin, the year's changes may reach beyond it.
        for (int i = 0; i < count; ++i) {
            const offset_change& c = (*changes).items[i];
            lowest = c.after.utc_offset < lowest ? c.after.utc_offset : lowest;
            lowest = c.before.utc_offset < lowest ? c.before.utc_offset : lowest;
            highest = c.after.utc_offset > highest ? c.after.utc_offset : highest;
            highest = c.before.utc_offset > highest ? c.before.utc_offset : highest;
        }
        seconds_t wanted_first, wanted_last;
        year_window(year, lowest, highest, 0, &wanted_first, &wanted_last);
        if (wanted_first >= first && wanted_last <= last)
            return counted(count);
        if (growth == most_window_growths)
            return failed(layer_failure::offsets_keep_growing);
    }
}

// Where a rule's week is asked: the map of TZ's own rule string, at
// `view` (filled here), where there is one; else `source`.
local_time_source weeks_from(const local_time_source& source, const zone_map* map, rule_string_view* view)
{
    if (map == nullptr || !map_is_tz_rule_string(*map))
        return source;
    return {rule_string_local_time, view};
}

// The record of the local year of `now`, the C library's answer at the
// instant asked about, in force then: the year's changes by the map where
// there is one that tells them, else by scanning.  A rule's week is
// decided in other years by the C library, or by the map of TZ's own rule
// string (map_is_tz_rule_string) where the C library did not disagree with
// it in the year's window.
DWORD record_at(const local_time_source& source, const zone_map* map, const known_answer& now,
                LPTIME_ZONE_INFORMATION tzi)
{
    *tzi = TIME_ZONE_INFORMATION();
    const year_t year = civil_from_days(floor_div(now.type.clock, seconds_per_day)).year;
    window_changes changes;
    count_result found = failed(layer_failure::map_cannot_tell);
    if (map != nullptr)
        found = changes_around_year_by_map(source, *map, now, year, map_leap_seconds(*map) + 1, &changes);
    // No map, or one that is not the C library's data (a zone file replaced
    // since the C library read it) or cannot tell the year: the year is
    // scanned instead.
    // A map the C library disagrees with decides no rule's week either.
    const zone_map* weeks_map = found.failure == layer_failure::c_library_disagrees_with_map ? nullptr : map;
    if (found.failure == layer_failure::map_cannot_tell || found.failure == layer_failure::c_library_disagrees_with_map)
        found = scanned_changes_around_year(source, now, year, &changes);
    // A year the C library cannot describe has no record: the query fails.
    if (found.failure != layer_failure::none)
        return TIME_ZONE_ID_INVALID;
    const int in_year = changes_in_year(year, changes.items, found.count, changes.items);
    rule_string_view by_rule_string = {weeks_map, &source};
    return in_year == 0 ? record_without_changes(now.type, tzi)
                        : record_from_changes(weeks_from(source, weeks_map, &by_rule_string), year, changes.items,
                                              in_year, now.type.utc_offset, tzi);
}

// The record at `instant`, with the map `map` (null: none).  The C
// library's first answer there is the one in force, as `date`, which
// converts once, shows it: glibc's data can change in the middle of that
// first conversion (a zone file's footer naming a daylight time without
// rules makes it read "posixrules" there), and the year's changes are then
// those it gives from then on.
DWORD record_at_instant(const local_time_source& source, const zone_map* map, seconds_t instant,
                        LPTIME_ZONE_INFORMATION tzi)
{
    local_time_type in_force;
    if (!local_time_at(source, instant, &in_force)) {
        *tzi = TIME_ZONE_INFORMATION();
        return TIME_ZONE_ID_INVALID;
    }
    const known_answer now = {instant, in_force};
    return record_at(source, map, now, tzi);
}

} // namespace

DWORD GetTimeZoneInformationAt(time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    zone_map map;
    load_zone_map(instant, &map);
    c_library_view view = {map.abbreviations_readable, map_data_changes_at(map)};
    return record_at_instant({c_library_local_time, &view}, map.followed ? &map : nullptr, instant, tzi);
}

DWORD scanned_time_zone_information_at(time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    zone_map map;
    load_zone_map(instant, &map);
    c_library_view view = {map.abbreviations_readable, map_data_changes_at(map)};
    return record_at_instant({c_library_local_time, &view}, nullptr, instant, tzi);
}

DWORD time_zone_information_from(const local_time_source& source, seconds_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    return record_at_instant(source, nullptr, instant, tzi);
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
