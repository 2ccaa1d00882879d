// TZ as glibc 2.36 to 2.43 reads it (time/tzset.c, time/tzfile.c): the
// zone file it reads, with its own checks, the block it takes (version 1's
// 32-bit times in a file of version '\0', else the 64-bit block, leap
// seconds and all) and the footer past the last transition; or the rule
// string; or UTC.
// Followed step by step, so that glibc is asked only where its offset can
// change.  No offset the layer reports comes from here: each answer glibc
// gives is checked against this reading.
#ifndef GLIBC_ZONE_H
#define GLIBC_ZONE_H

#include "glibc_tz_string.h"
#include "tzif.h"
#include "zone_file.h"

namespace posix_tz {

enum glibc_source {
    glibc_none,        // not followed: the caller scans
    glibc_utc,         // UTC all the time, as glibc has without TZ data
    glibc_rule_string, // a TZ rule string
    glibc_zone_file,   // a TZif file, with its footer's rules past its last transition
};

struct glibc_zone {
    glibc_source source;
    tzif_table file;              // the block glibc reads, with glibc_zone_file
    long largest_leap_correction; // seconds, in either direction; 0 without leap seconds
    // The TZ string, or the file's footer, read into `rules` when first
    // needed: most years of a zone file are before its footer's.
    const char* rule_string; // null: none
    mutable bool rules_read;
    mutable glibc_rules rules;
    // Whether glibc takes a footer without rules from "posixrules", asked
    // of the zone data when first needed.
    mutable bool posixrules_asked;
    mutable bool posixrules_taken;
    // The instant of glibc's first conversion: where a footer has the
    // default rules, glibc drops the file's table at its first conversion
    // past the last transition.
    seconds_t first_asked;
    // True where the rule string is TZ's own value, not a file's footer.
    bool rule_string_is_tz;
};

// glibc's reading, by the contract of zone_reading.h.

// What glibc reads for TZ's value `tz`, as tzset_internal (time/tzset.c)
// resolves it: a leading ':' dropped, "Universal" for TZ "", /etc/localtime
// for TZ unset; then __tzfile_read (time/tzfile.c) for the file, or
// __tzset_parse_tz for a rule string.  In a secure process, a name glibc
// refuses (refused_in_secure_process) is not followed.
layer_failure load_glibc_zone(const char* tz, seconds_t first_asked, zone_file_bytes* bytes, glibc_zone* zone);

// The TZif file at `fd`, as __tzfile_read reads it under a TZ naming it.
layer_failure glibc_zone_from_file(int fd, zone_file_bytes* bytes, glibc_zone* zone);

// True if __tzfile_read refuses the zone file `name` (TZ, its ':' dropped)
// in a set-user-ID or otherwise secure process: an absolute name other
// than /etc/localtime and those that start with its zone directory,
// "/usr/share/zoneinfo" (compared as a prefix, as glibc compares it), or
// any name with "../" in it.
bool refused_in_secure_process(const char* name);

// The same for TZ's value `tz` (null: unset), as tzset_internal names it.
bool glibc_refuses_in_secure_process(const char* tz);

// Every type of the file; a rule string's offsets are left out.
bool glibc_offset_range(const glibc_zone& zone, long* lowest, long* highest);

// The type __tzfile_compute gives at `instant` for a file (its search
// followed step by step), or __tz_compute for a rule string.
bool glibc_type_at(const glibc_zone& zone, seconds_t instant, zone_data_type* type);

// Inside the table of a file in order, by one search.
bool glibc_types_around(const glibc_zone& zone, seconds_t instant, zone_data_type* before, zone_data_type* after);

// The file's transitions (and, in a file out of order, where the search's
// first guess moves), and each UTC year's two changes and first second of
// the rules; c_library_data_changes where glibc would drop its table at a
// question of the window.
count_result glibc_candidates(const glibc_zone& zone, seconds_t first, seconds_t last, seconds_t* candidates,
                              int capacity);

// The first instant at which a conversion makes glibc change its data: a
// zone file's last transition, where the footer names a daylight time
// without rules and glibc was first asked before it (it then reads
// "posixrules" or drops the table); else never.
seconds_t glibc_data_changes_at(const glibc_zone& zone);

// The same file's last transition, where glibc was first asked before it
// and the file has a footer, found without reading the footer; else never.
seconds_t glibc_data_may_change_at(const glibc_zone& zone);

// True if glibc's answers come from TZ's own rule string, which no file
// can replace between glibc's reading and the layer's.
bool glibc_reads_tz_rule_string(const glibc_zone& zone);

// The largest correction of the file's leap seconds, 0 without them.
long glibc_leap_seconds(const glibc_zone& zone);

} // namespace posix_tz

#endif
