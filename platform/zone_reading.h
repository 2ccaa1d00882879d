// What a reading of the C library's zone data gives the map (zone_map.h):
// the local time type at an instant, and the instants in a window at which
// the C library's answer can change.  glibc's reading (glibc_zone.h) and
// musl's (musl_zone.h) each give both.
#ifndef ZONE_READING_H
#define ZONE_READING_H

#include "civil_time.h"

namespace posix_tz {

// A name as a zone's data holds it.
struct zone_name {
    const char* text; // not ended by '\0': length characters
    int length;
};

// A local time type: its UTC offset, in seconds east, and its name.
struct zone_type {
    long utc_offset;
    zone_name name;
};

inline bool same_type(const zone_type& a, const zone_type& b)
{
    if (a.utc_offset != b.utc_offset || a.name.length != b.name.length)
        return false;
    for (int i = 0; i < a.name.length; ++i)
        if (a.name.text[i] != b.name.text[i])
            return false;
    return true;
}

// What the candidate searches return where the data cannot tell where the
// C library's answer changes (it would read outside the data, or its
// answer depends on what it was asked before).
const int map_cannot_tell = -4;

// What they return where the C library's data would change at one of the
// window's questions: its answers before that question and after it are
// of different data, and depend on the order they are asked in.  There is
// then no record of the year.
const int c_library_data_changes = -5;

// Adds `instant` to the candidates if it lies in (first, last]: the first
// `capacity` are written, and *count counts them all.
inline void add_candidate(seconds_t instant, seconds_t first, seconds_t last, seconds_t* candidates, int capacity,
                          int* count)
{
    if (instant <= first || instant > last)
        return;
    if (*count < capacity)
        candidates[*count] = instant;
    ++*count;
}

} // namespace posix_tz

#endif
