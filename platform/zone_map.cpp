// The map of the C library's local time (see zone_map.h): the reading's
// answers, sorted and checked into the changes of a window.
#include "zone_map.h"

#include <stdlib.h>

#include "scratch_array.h"

namespace posix_tz {

namespace {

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
        if (!c_library_reading::types_around(map.data, candidates[i], &before, &after))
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

// Sets what the map tells after its reading's load, which gave `failure`.
void take_reading(layer_failure failure, zone_map* map)
{
    map->followed = failure == layer_failure::none;
    map->abbreviations_readable = c_library_reading::abbreviations_readable(map->data);
}

} // namespace

void load_zone_map(seconds_t first_asked, zone_map* map)
{
    take_reading(c_library_reading::load(getenv("TZ"), first_asked, &map->bytes, &map->data), map);
}

bool c_library_refuses_in_secure_process(const char* tz)
{
    return c_library_reading::refuses_in_secure_process(tz);
}

void load_zone_map_from_file(int fd, zone_map* map)
{
    take_reading(c_library_reading::load_from_file(fd, &map->bytes, &map->data), map);
}

bool map_type_at(const zone_map& map, seconds_t instant, zone_data_type* type)
{
    return map.followed && c_library_reading::type_at(map.data, instant, type);
}

count_result map_changes(const zone_map& map, seconds_t first, seconds_t last, seconds_t* instants, long* offsets,
                         int capacity)
{
    if (!map.followed)
        return failed(layer_failure::map_cannot_tell);
    scratch_array<seconds_t, candidates_on_stack> candidates;
    count_result found = c_library_reading::candidates(map.data, first, last, candidates.items, candidates.capacity);
    if (found.failure == layer_failure::none && found.count > candidates.capacity) {
        if (!candidates.make_room(found.count))
            return failed(layer_failure::no_memory);
        found = c_library_reading::candidates(map.data, first, last, candidates.items, candidates.capacity);
    }
    if (found.failure != layer_failure::none)
        return found;
    return changes_among(map, candidates.items, found.count, instants, offsets, capacity);
}

bool map_offset_range(const zone_map& map, long* lowest, long* highest)
{
    return map.followed && c_library_reading::offset_range(map.data, lowest, highest);
}

seconds_t map_data_changes_at(const zone_map& map)
{
    return map.followed ? c_library_reading::data_changes_at(map.data) : never;
}

bool map_is_tz_rule_string(const zone_map& map)
{
    return map.followed && c_library_reading::reads_tz_rule_string(map.data);
}

long map_leap_seconds(const zone_map& map)
{
    return map.followed ? c_library_reading::leap_seconds(map.data) : 0;
}

} // namespace posix_tz
