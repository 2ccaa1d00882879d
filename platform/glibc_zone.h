// TZ as glibc reads it (time/tzset.c, time/tzfile.c): the zone file it
// reads, with its own checks, the block it takes (version 1's 32-bit times
// in a file of version '\0', else the 64-bit block, leap seconds and all)
// and the footer past the last transition; or the rule string; or UTC.
// Followed step by step, so that glibc is asked only where its offset can
// change.  No offset the layer reports comes from here: each answer glibc
// gives is checked against this reading.
#ifndef GLIBC_ZONE_H
#define GLIBC_ZONE_H

#include "tz_string.h"
#include "tzif.h"
#include "zone_file.h"

namespace posix_tz {

enum glibc_source {
    glibc_none,      // not followed: the caller scans
    glibc_utc,       // UTC all the time, as glibc has without TZ data
    glibc_rules,     // a TZ rule string
    glibc_zone_file, // a TZif file, with its footer's rules past its last transition
};

struct glibc_zone {
    glibc_source source;
    tzif_table file;              // the block glibc reads, with glibc_zone_file
    long largest_leap_correction; // seconds, in either direction; 0 without leap seconds
    // The TZ string, or the file's footer, read into `rules` when first
    // needed: most years of a zone file are before its footer's.
    const char* rule_string; // null: none
    mutable bool rules_read;
    mutable tz_rules rules;
    // Whether glibc takes a footer without rules from "posixrules", asked
    // of the zone data when first needed.
    mutable bool posixrules_asked;
    mutable bool posixrules_taken;
    // The instant of glibc's first conversion: where a footer has the
    // default rules, glibc drops the file's table at its first conversion
    // past the last transition.
    seconds_t first_asked;
};

// The name glibc reads for the current TZ: TZ with a leading ':' dropped,
// "Universal" for TZ "", /etc/localtime for TZ unset.
const char* glibc_zone_name();

// Reads what glibc reads for the zone name `name` (glibc_zone_name), its
// files into `bytes`, as glibc's data stands once its first conversion has
// been at `first_asked`.  Call tzset() first.
void load_glibc_zone(const char* name, seconds_t first_asked, zone_file_bytes* bytes, glibc_zone* zone);

// The same for a TZif file read from `fd`, as glibc reads it under a TZ
// naming it.  For the tests.
void load_glibc_zone_from_file(int fd, zone_file_bytes* bytes, glibc_zone* zone);

// True if glibc refuses to read the zone file `name` (TZ, its ':' dropped)
// in a set-user-ID or otherwise secure process: an absolute name other
// than /etc/localtime and those that start with its zone directory,
// "/usr/share/zoneinfo" (compared as a prefix, as glibc compares it), or
// any name with "../" in it.
bool refused_in_secure_process(const char* name);

// Widens [*lowest, *highest] to hold every UTC offset of glibc's data
// beyond 24:59:59 either way, at which glibc caps a rule string's: every
// type of the file.  False where it is not followed.
bool glibc_offset_range(const glibc_zone& zone, long* lowest, long* highest);

// glibc's local time type at `instant`; false where it cannot be told.
bool glibc_type_at(const glibc_zone& zone, seconds_t instant, zone_type* type);

// glibc's types at the second before `instant` and at it.
bool glibc_types_around(const glibc_zone& zone, seconds_t instant, zone_type* before, zone_type* after);

// The instants in (first, last] at which glibc's answer can change: the
// first `capacity` of them, unordered, possibly repeated.  Returns how
// many there are, or map_cannot_tell; or c_library_data_changes where
// glibc would drop its table at a question in the window.
int glibc_candidates(const glibc_zone& zone, seconds_t first, seconds_t last, seconds_t* candidates, int capacity);

} // namespace posix_tz

#endif
