// The map of the C library's local time (see zone_map.h): the only file
// that knows there are two readings, and which one the C library in use
// is.
#include "zone_map.h"

#include <stdlib.h>

#include "scratch_array.h"
#include "secure_process.h"

namespace posix_tz {

namespace {

// The reading of the C library the program is built with: glibc's, or on
// Linux with another C library, musl's; elsewhere none, and the year is
// scanned.  The other reading is not linked in.
#if defined(__GLIBC__)
const zone_map_kind c_library_reading = map_glibc;
#elif defined(__linux__)
const zone_map_kind c_library_reading = map_musl;
#else
const zone_map_kind c_library_reading = map_none;
#endif
const bool reads_musl = c_library_reading == map_musl;

// Room for the candidate instants of a window on the stack; more go on
// the heap.
const int candidates_on_stack = 64;

// Moves the larger children of the heap at `instants` (of `count`) above
// element `at`.
void sift_down(seconds_t* instants, int count, int at)
{
    for (int child = 2 * at + 1; child < count; at = child, child = 2 * at + 1) {
        if (child + 1 < count && instants[child + 1] > instants[child])
            ++child;
        if (instants[at] >= instants[child])
            return;
        const seconds_t larger = instants[child];
        instants[child] = instants[at];
        instants[at] = larger;
    }
}

// Sorts `count` instants in place (heapsort: no library, however many a
// crafted file gives).
void sort_instants(seconds_t* instants, int count)
{
    for (int at = count / 2 - 1; at >= 0; --at)
        sift_down(instants, count, at);
    for (int end = count - 1; end > 0; --end) {
        const seconds_t largest = instants[0];
        instants[0] = instants[end];
        instants[end] = largest;
        sift_down(instants, end, 0);
    }
}

// Every candidate in (first, last], unordered; returns how many, or
// map_cannot_tell.
int candidates_in(const zone_map& map, seconds_t first, seconds_t last, seconds_t* candidates, int capacity)
{
    if (map.kind == map_glibc)
        return glibc_candidates(map.glibc, first, last, candidates, capacity);
    if (reads_musl && map.kind == map_musl)
        return musl_candidates(map.musl, first, last, candidates, capacity);
    return map_cannot_tell;
}

// The map's local time types at the second before `instant` and at it.
bool types_around(const zone_map& map, seconds_t instant, zone_type* before, zone_type* after)
{
    if (map.kind == map_glibc)
        return glibc_types_around(map.glibc, instant, before, after);
    return map_type_at(map, instant - 1, before) && map_type_at(map, instant, after);
}

// The candidates at which the map's local time type changes, in order,
// with the offset after each.
int changes_among(const zone_map& map, seconds_t* candidates, int count, seconds_t* instants, long* offsets,
                  int capacity)
{
    sort_instants(candidates, count);
    int changes = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && candidates[i] == candidates[i - 1])
            continue;
        zone_type before, after;
        if (!types_around(map, candidates[i], &before, &after))
            return map_cannot_tell;
        if (!same_type(before, after)) {
            if (changes < capacity) {
                instants[changes] = candidates[i];
                if (offsets != nullptr)
                    offsets[changes] = after.utc_offset;
            }
            ++changes;
        }
    }
    return changes;
}

} // namespace

void load_zone_map(seconds_t first_asked, zone_map* map)
{
    map->kind = map_none;
    map->names_readable = true;
    if (c_library_reading == map_glibc) {
        const char* name = glibc_zone_name();
        // A name glibc refuses in a secure process: there, draw no map.
        // (Asked only for such names: the question costs a lazily bound
        // process a symbol lookup.)
        if (refused_in_secure_process(name) && process_is_secure())
            return;
        load_glibc_zone(name, first_asked, &map->bytes, &map->glibc);
        if (map->glibc.source != glibc_none)
            map->kind = map_glibc;
    } else if (reads_musl) {
        // musl refuses some paths in a secure process: draw no map there.
        if (process_is_secure())
            return;
        if (load_musl_zone(getenv("TZ"), &map->bytes, &map->musl))
            map->kind = map_musl;
        map->names_readable = !map->musl.names_outside;
    }
}

bool c_library_names_readable()
{
    if (!reads_musl || process_is_secure())
        return true;
    zone_map map;
    load_zone_map(0, &map);
    return map.names_readable;
}

void load_zone_map_from_file(int fd, zone_map* map)
{
    map->names_readable = true;
    load_glibc_zone_from_file(fd, &map->bytes, &map->glibc);
    map->kind = map->glibc.source != glibc_none ? map_glibc : map_none;
}

bool map_type_at(const zone_map& map, seconds_t instant, zone_type* type)
{
    if (map.kind == map_glibc)
        return glibc_type_at(map.glibc, instant, type);
    if (reads_musl && map.kind == map_musl)
        return musl_type_at(map.musl, instant, type);
    return false;
}

int map_changes(const zone_map& map, seconds_t first, seconds_t last, seconds_t* instants, long* offsets, int capacity)
{
    if (map.kind == map_none)
        return map_cannot_tell;
    scratch_array<seconds_t, candidates_on_stack> candidates;
    int count = candidates_in(map, first, last, candidates.items, candidates.capacity);
    if (count > candidates.capacity) {
        if (!candidates.make_room(count))
            return map_cannot_tell;
        count = candidates_in(map, first, last, candidates.items, candidates.capacity);
    }
    return count < 0 ? count : changes_among(map, candidates.items, count, instants, offsets, capacity);
}

bool map_offset_range(const zone_map& map, long* lowest, long* highest)
{
    if (map.kind == map_glibc)
        return glibc_offset_range(map.glibc, lowest, highest);
    if (reads_musl && map.kind == map_musl)
        return musl_offset_range(map.musl, lowest, highest);
    return false;
}

long map_leap_seconds(const zone_map& map)
{
    return map.kind == map_glibc ? map.glibc.largest_leap_correction : 0;
}

} // namespace posix_tz
