// The map of the C library's local time (see zone_map.h): the only file
// that knows there are two readings, and which one the C library in use
// is.
#include "zone_map.h"

#include <stdlib.h>

#include "scratch_array.h"

namespace posix_tz {

namespace {

// The reading of the C library the program is built with: glibc's, or on
// Linux with another C library, musl's; elsewhere none, and the year is
// scanned.  The build compiles that reading alone into the program, by the
// same test (CMakeLists.txt), and each function below names the other
// only in a branch that this constant discards.
#if defined(__GLIBC__)
constexpr zone_map_kind c_library_reading = map_glibc;
#elif defined(__linux__)
constexpr zone_map_kind c_library_reading = map_musl;
#else
constexpr zone_map_kind c_library_reading = map_none;
#endif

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

// Every candidate in (first, last], unordered: how many, or why none.
count_result candidates_in(const zone_map& map, seconds_t first, seconds_t last, seconds_t* candidates, int capacity)
{
    if constexpr (c_library_reading == map_glibc)
        return glibc_candidates(map.glibc, first, last, candidates, capacity);
    else if constexpr (c_library_reading == map_musl)
        return musl_candidates(map.musl, first, last, candidates, capacity);
    else
        return failed(layer_failure::map_cannot_tell);
}

// The map's local time types at the second before `instant` and at it.
bool types_around(const zone_map& map, seconds_t instant, zone_data_type* before, zone_data_type* after)
{
    if constexpr (c_library_reading == map_glibc)
        return glibc_types_around(map.glibc, instant, before, after);
    else if constexpr (c_library_reading == map_musl)
        return musl_types_around(map.musl, instant, before, after);
    else
        return false;
}

// The candidates at which the map's local time type changes, in order,
// with the offset after each.
count_result changes_among(const zone_map& map, seconds_t* candidates, int count, seconds_t* instants, long* offsets,
                           int capacity)
{
    sort_instants(candidates, count);
    int changes = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && candidates[i] == candidates[i - 1])
            continue;
        zone_data_type before, after;
        if (!types_around(map, candidates[i], &before, &after))
            return failed(layer_failure::map_cannot_tell);
        if (!same_type(before, after)) {
            if (changes < capacity) {
                instants[changes] = candidates[i];
                if (offsets != nullptr)
                    offsets[changes] = after.utc_offset;
            }
            ++changes;
        }
    }
    return counted(changes);
}

// Sets the map's kind and names after its reading's load, which gave
// `failure`.
void take_reading(layer_failure failure, zone_map* map)
{
    map->kind = failure == layer_failure::none ? c_library_reading : map_none;
    if constexpr (c_library_reading == map_musl)
        map->names_readable = !map->musl.names_outside;
    else
        map->names_readable = true;
}

} // namespace

void load_zone_map(seconds_t first_asked, zone_map* map)
{
    layer_failure failure = layer_failure::map_cannot_tell;
    if constexpr (c_library_reading == map_glibc)
        failure = load_glibc_zone(getenv("TZ"), first_asked, &map->bytes, &map->glibc);
    else if constexpr (c_library_reading == map_musl)
        failure = load_musl_zone(getenv("TZ"), first_asked, &map->bytes, &map->musl);
    take_reading(failure, map);
}

bool c_library_refuses_in_secure_process(const char* tz)
{
    if constexpr (c_library_reading == map_glibc)
        return glibc_refuses_in_secure_process(tz);
    else if constexpr (c_library_reading == map_musl)
        return musl_refuses_in_secure_process(tz);
    else
        return false;
}

void load_zone_map_from_file(int fd, zone_map* map)
{
    layer_failure failure = layer_failure::map_cannot_tell;
    if constexpr (c_library_reading == map_glibc)
        failure = glibc_zone_from_file(fd, &map->bytes, &map->glibc);
    else if constexpr (c_library_reading == map_musl)
        failure = musl_zone_from_file(fd, &map->bytes, &map->musl);
    take_reading(failure, map);
}

bool map_type_at(const zone_map& map, seconds_t instant, zone_data_type* type)
{
    if (map.kind == map_none)
        return false;
    if constexpr (c_library_reading == map_glibc)
        return glibc_type_at(map.glibc, instant, type);
    else if constexpr (c_library_reading == map_musl)
        return musl_type_at(map.musl, instant, type);
    else
        return false;
}

count_result map_changes(const zone_map& map, seconds_t first, seconds_t last, seconds_t* instants, long* offsets,
                         int capacity)
{
    if (map.kind == map_none)
        return failed(layer_failure::map_cannot_tell);
    scratch_array<seconds_t, candidates_on_stack> candidates;
    count_result found = candidates_in(map, first, last, candidates.items, candidates.capacity);
    if (found.failure == layer_failure::none && found.count > candidates.capacity) {
        if (!candidates.make_room(found.count))
            return failed(layer_failure::no_memory);
        found = candidates_in(map, first, last, candidates.items, candidates.capacity);
    }
    if (found.failure != layer_failure::none)
        return found;
    return changes_among(map, candidates.items, found.count, instants, offsets, capacity);
}

bool map_offset_range(const zone_map& map, long* lowest, long* highest)
{
    if (map.kind == map_none)
        return false;
    if constexpr (c_library_reading == map_glibc)
        return glibc_offset_range(map.glibc, lowest, highest);
    else if constexpr (c_library_reading == map_musl)
        return musl_offset_range(map.musl, lowest, highest);
    else
        return false;
}

seconds_t map_data_changes_at(const zone_map& map)
{
    if constexpr (c_library_reading == map_glibc)
        return map.kind == map_glibc ? glibc_data_changes_at(map.glibc) : never;
    else
        return never; // musl's data does not change with the questions
}

seconds_t map_data_may_change_at(const zone_map& map)
{
    if constexpr (c_library_reading == map_glibc)
        return map.kind == map_glibc ? glibc_data_may_change_at(map.glibc) : never;
    else
        return never;
}

bool map_is_tz_rule_string(const zone_map& map)
{
    if (map.kind == map_none)
        return false;
    if constexpr (c_library_reading == map_glibc)
        return glibc_reads_tz_rule_string(map.glibc);
    else if constexpr (c_library_reading == map_musl)
        return musl_reads_tz_rule_string(map.musl);
    else
        return false;
}

long map_leap_seconds(const zone_map& map)
{
    if (map.kind == map_none)
        return 0;
    if constexpr (c_library_reading == map_glibc)
        return glibc_leap_seconds(map.glibc);
    else if constexpr (c_library_reading == map_musl)
        return musl_leap_seconds(map.musl);
    else
        return 0;
}

} // namespace posix_tz
