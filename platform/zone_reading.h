// A reading of the C library's zone data: the C library's own steps, from
// TZ to the data it reads and from that data to its answer at an instant,
// followed so that the C library is asked only where its answer can change.
// There are two, glibc's (glibc_zone.h) and musl's (musl_zone.h); each is
// compiled only into the program built on the C library it follows
// (CMakeLists.txt), and zone_map.cpp, which picks one by the same test,
// is the only file that knows there are two.  No reading is ever the
// source of an offset: the C library's answers are checked against it.
//
// Both keep one contract, READING being glibc or musl:
//
//   layer_failure load_READING_zone(const char* tz, seconds_t first_asked,
//                                   zone_file_bytes* bytes, READING_zone* zone);
//       What the C library reads for TZ's value `tz` (null: TZ unset), its
//       files read into `bytes`, as its data stands once its first
//       conversion has been at `first_asked`: each reading resolves the
//       name and refuses, in a secure process, what its C library refuses,
//       by its own rules.  map_cannot_tell where the C library's answers
//       cannot be told; no_memory or file_unreadable where the layer's own
//       read of a file fails.  Call tzset() first.
//   layer_failure READING_zone_from_file(int fd, zone_file_bytes* bytes,
//                                        READING_zone* zone);
//       The same for the zone file at `fd`, as under a TZ naming it.  For
//       the tests.
//   bool READING_offset_range(const READING_zone& zone, long* lowest, long* highest);
//       Widens [*lowest, *highest] to hold every UTC offset the data can
//       give (glibc's leaves out its rule strings', which it caps at
//       24:59:59); false where it cannot tell.
//   bool READING_type_at(const READING_zone& zone, seconds_t instant, zone_data_type* type);
//       The C library's local time type at `instant`; false where it cannot
//       be told.
//   bool READING_types_around(const READING_zone& zone, seconds_t instant,
//                             zone_data_type* before, zone_data_type* after);
//       The types at the second before `instant` and at it; false where
//       either cannot be told.
//   count_result READING_candidates(const READING_zone& zone, seconds_t first,
//                                   seconds_t last, seconds_t* candidates, int capacity);
//       How many instants in (first, last] the C library's answer can change
//       at, the first `capacity` of them written, unordered, possibly
//       repeated; or map_cannot_tell, or c_library_data_changes.
//   long READING_leap_seconds(const READING_zone& zone);
//       The largest leap-second correction of the data, in seconds: how far
//       apart the C library's clock and the instant can run.
#ifndef ZONE_READING_H
#define ZONE_READING_H

#include "civil_time.h"
#include "layer_result.h"

namespace posix_tz {

// A name as a zone's data holds it.
struct zone_name {
    const char* text; // not ended by '\0': length characters
    int length;
};

// A local time type as a zone's data holds it, which the readings give:
// its UTC offset, in seconds east, and its name in the data.  (The C
// library's own answers, with the names it owns, are local_time_type and
// offset_with_name, offset_changes.h.)
struct zone_data_type {
    long utc_offset;
    zone_name name;
};

inline bool same_type(const zone_data_type& a, const zone_data_type& b)
{
    if (a.utc_offset != b.utc_offset || a.name.length != b.name.length)
        return false;
    for (int i = 0; i < a.name.length; ++i)
        if (a.name.text[i] != b.name.text[i])
            return false;
    return true;
}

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
