// The map of the C library's local time under the current TZ: its own
// reading of its zone data, followed step by step (zone_reading.h), so
// that the C library is asked only where its offset can change.  The map
// is never the source of an offset: every offset in the record is the C
// library's.  The C library's answers in the year's window are checked
// against the map (at the instant asked about; where the map has changes
// in the window, at its first second and each change, but the one the
// answer at the instant asked stands for), so that a map seen there not to
// describe the data the C library uses (a file replaced since the C
// library read it) is dropped, not used.  A difference elsewhere is not
// seen, and the answers that decide a rule's week in other years are not
// checked.
#ifndef ZONE_MAP_H
#define ZONE_MAP_H

#include <time.h>

// The reading of the C library the program is built with, by the test the
// build uses to compile it (CMakeLists.txt): glibc's, or on Linux with
// another C library musl's; elsewhere none is followed.
#if defined(__GLIBC__)
#include "glibc_zone.h"
#elif defined(__linux__)
#include "musl_zone.h"
#else
#include "unfollowed_zone.h"
#endif

namespace posix_tz {

#if defined(__GLIBC__)
namespace c_library_reading = glibc;
#elif defined(__linux__)
namespace c_library_reading = musl;
#else
namespace c_library_reading = unfollowed;
#endif

struct zone_map {
    // False where the reading cannot tell the C library's answers: the
    // caller scans.
    bool followed;
    // Whether the abbreviations the C library gives (tm_zone) can be read,
    // followed or not (c_library_reading::abbreviations_readable).
    bool abbreviations_readable;
    c_library_reading::zone_data data;
    zone_file_bytes bytes;
};

// Loads the map of the current TZ, as the C library reads it and as its
// data stands once its first conversion has been at `first_asked` (glibc
// drops a zone file's table there in one case); where its reading cannot
// tell the C library's answers (in a secure process, for the names the C
// library then refuses, among others), where the layer's own read of the
// C library's file fails or finds no memory, or under a C library whose
// reading is not followed, the map is not followed.  Call tzset() first.
void load_zone_map(seconds_t first_asked, zone_map* map);

// True if the C library, in a set-user-ID or otherwise secure process,
// refuses the zone file TZ's value `tz` (null: unset) names, by its own
// rule: the reading follows none there.
bool c_library_refuses_in_secure_process(const char* tz);

// The same for a TZif file read from `fd`, as the C library reads it under
// a TZ naming it.  For the tests.
void load_zone_map_from_file(int fd, zone_map* map);

// The local time type the map gives at `instant`, into *type; false where
// it cannot tell (the C library may then say anything, or nothing).
bool map_type_at(const zone_map& map, seconds_t instant, zone_data_type* type);

// The instants in (first, last] at which the map's local time type
// changes (its offset, or its abbreviation alone), in order, and the UTC
// offset after each (`offsets` may be null): the first `capacity` of
// them.  Returns how many there are, or map_cannot_tell, or
// c_library_data_changes, or no_memory.
count_result map_changes(const zone_map& map, seconds_t first, seconds_t last, seconds_t* instants, long* offsets,
                         int capacity);

// Widens [*lowest, *highest] to hold every UTC offset the map's data can
// give, but for glibc's rule strings': glibc caps an offset at 24:59:59
// each way, and a daylight offset left out is the standard's and an hour,
// so theirs lie within 26 hours, the window's least margin.  False where
// it cannot tell.
bool map_offset_range(const zone_map& map, long* lowest, long* highest);

// The first instant at which a conversion would change the C library's
// data, as the map's reading tells it (`never` where none): glibc, first
// asked before the last transition of a zone file whose footer names a
// daylight time without rules, drops the file's table, or takes
// "posixrules", at its first conversion at or past that transition.
seconds_t map_data_changes_at(const zone_map& map);

// True if the map is TZ's own rule string, which the C library read
// without a file (c_library_reading::reads_tz_rule_string, and its one
// exception): no file replaced between the C library's reading and the
// map's changes it, and the map's answers are the C library's at every
// instant, in every year.
bool map_is_tz_rule_string(const zone_map& map);

// The largest leap-second correction of the map's data, in seconds: how
// far apart the C library's clock and the instant can run.
long map_leap_seconds(const zone_map& map);

} // namespace posix_tz

#endif
