// The instants a map of zone data gathers where the C library's answer
// may change, for the map of glibc's reading and for musl's alike.
#ifndef CHANGE_CANDIDATES_H
#define CHANGE_CANDIDATES_H

#include "civil_time.h"

namespace posix_tz {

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
