// The map of glibc's local time under the current TZ: the zone file it
// reads, or the rule string, or UTC, followed as glibc follows them, so
// that the C library is asked only where its offset changes.  The map is
// never the source of an offset: every offset in the record is the C
// library's, and each answer it gives is checked against the map, so that
// a map that does not describe the data the C library uses (a file
// replaced since the C library read it) is dropped, not used.
#ifndef ZONE_MAP_H
#define ZONE_MAP_H

#include "civil_time.h"
#include "musl_zone.h"
#include "tz_string.h"
#include "tzif.h"

namespace posix_tz {

enum zone_map_kind {
    map_none,      // no map: the caller scans
    map_utc,       // UTC all the time, as glibc has without TZ data
    map_rules,     // a TZ rule string
    map_zone_file, // a TZif file, with its footer's rules past its last transition
    map_musl,      // musl's reading of TZ, a file or a rule string (musl_zone.h)
};

struct zone_map {
    zone_map_kind kind;
    tzif_data file;
    bool sorted; // the file's times in order, so that any search finds what glibc's finds
    // The TZ string, or the file's footer, read into `rules` when first
    // needed: most years of a zone file are before its footer's.
    const char* rule_string; // null: none
    mutable bool rules_read;
    mutable tz_rules rules;
    // Whether glibc takes a footer without rules from "posixrules",
    // asked of the zone data when first needed.
    mutable bool posixrules_asked;
    mutable bool posixrules_taken;
    musl_zone musl;       // with map_musl
    unsigned char* bytes; // the file, on the heap where it is larger than `room`
    int64_t capacity;     // the bytes there is room for at `bytes`
    unsigned char room[8192];
};

// Loads the map of the current TZ, as the C library reads it: glibc, or on
// Linux any other, musl (in a secure process, or elsewhere, the map is
// map_none).  Call tzset() first.
void load_zone_map(zone_map* map);

// The same for a TZif file read from `fd`, as glibc reads it under a TZ
// naming it.  For the tests.
void load_zone_map_from_file(int fd, zone_map* map);

void release_zone_map(zone_map* map);

#if defined(__GLIBC__)
// True if glibc refuses to read the zone file `name` (TZ, its ':' dropped)
// in a set-user-ID or otherwise secure process: an absolute name other
// than /etc/localtime and those that start with its zone directory,
// "/usr/share/zoneinfo" (compared as a prefix, as glibc compares it), or
// any name with "../" in it.
bool refused_in_secure_process(const char* name);
#endif

// A local time type as the map has it.
struct map_type {
    long utc_offset;
    const char* name; // not ended by '\0': name_length characters
    int name_length;
};

// The local time type the map gives at `instant`, into *type; false where
// it cannot tell (the C library may then say anything, or nothing).
bool map_type_at(const zone_map& map, seconds_t instant, map_type* type);

// The instants in (first, last] at which the map's local time type
// changes (its offset, or its abbreviation alone), in order, and the UTC
// offset after each (`offsets` may be null): the first `capacity` of
// them.  Returns how many there are, or -1 where the map cannot tell.
int map_changes(const zone_map& map, seconds_t first, seconds_t last, seconds_t* instants, long* offsets, int capacity);

// 1 if the map's offset changes from `before` to `after` exactly at
// `instant`, 0 if not, -1 where the map cannot tell.
int map_change_at(const zone_map& map, seconds_t instant, long before, long after);

} // namespace posix_tz

#endif
