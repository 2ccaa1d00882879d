// TZ as musl 1.2.3 to 1.2.6 reads it (src/time/__tz.c): which file
// it maps or which rule string it parses, which data block of the file it
// uses, and its answer at an instant, followed step by step, so that musl
// is asked only where its offset can change.  As with glibc's map, no
// offset the layer reports comes from here: each answer musl gives is
// checked against this reading.
#ifndef MUSL_ZONE_H
#define MUSL_ZONE_H

#include "tzif.h"
#include "zone_file.h"

namespace posix_tz {

// One of musl's two rules, as its getrule leaves it.
struct musl_rule {
    int form;        // 'M', 'J', or 0 for a day counted from 0
    int numbers[3];  // Mm.w.d: month, week, weekday; Jn and n: the day, first
    int time_of_day; // seconds, as musl's getoff reads them (int arithmetic)
};

struct musl_zone {
    // The file musl maps, if any (bytes null: none), and the data block it
    // reads, whose names are read up to the file's end.
    const unsigned char* bytes;
    int64_t size;
    tzif_table file;
    // The rules past the file's table (its footer, or without one its
    // types), or of a rule string: musl's __timezone, dst_off, __daylight
    // and two rules, whose seconds west of UTC they are.
    long standard_west;
    long daylight_west;
    bool daylight;
    zone_name standard_name, daylight_name; // a rule string's at most six characters (musl's TZNAME_MAX)
    musl_rule rule[2];
    // True where a name musl may give, a pointer into its file (tm_zone),
    // can lie outside the file, or where the file's table cannot be told:
    // musl never reads those names itself, and they are not to be read.
    bool names_outside;
};

// musl's reading, by the contract of zone_reading.h.

// What musl's do_tzset reads for TZ's value `tz`, as it resolves it: the
// file __map_file maps (names looked up under its own search path, TZDIR
// not read), or the rule string it parses.  In a secure process, a file
// musl refuses (musl_refuses_in_secure_process) is not followed.
// `first_asked` is not needed: musl's data does not change with the
// questions.  Whether the load fails or not, zone->names_outside says
// whether musl's names may lie outside its data, not to be read: true
// wherever the load did not check them.
layer_failure load_musl_zone(const char* tz, seconds_t first_asked, zone_file_bytes* bytes, musl_zone* zone);

// True if musl's do_tzset, in a set-user-ID or otherwise secure process,
// maps no file for TZ's value `tz` (null: unset) and reads "UTC": a value
// that is no rule string and names, its leading ':' dropped, a file that
// starts with '/' or '.' other than "/etc/localtime" itself.
bool musl_refuses_in_secure_process(const char* tz);

// The zone file at `fd`, as do_tzset reads the file it maps under a TZ
// naming it.
layer_failure musl_zone_from_file(int fd, zone_file_bytes* bytes, musl_zone* zone);

// Every type of the file, and the rules' offsets.
bool musl_offset_range(const musl_zone& zone, long* lowest, long* highest);

// The type __secs_to_zone gives at `instant`: scan_trans's search of the
// table, or the rules by rule_to_secs.
bool musl_type_at(const musl_zone& zone, seconds_t instant, zone_data_type* type);

// musl_type_at at both.
bool musl_types_around(const musl_zone& zone, seconds_t instant, zone_data_type* before, zone_data_type* after);

// The table's transitions, and each rule year's two changes, first second
// and the one after: from the last transition on, or at every instant in
// a table out of order or of one transition, or without a file.
count_result musl_candidates(const musl_zone& zone, seconds_t first, seconds_t last, seconds_t* candidates,
                             int capacity);

// True if musl's answers come from TZ's own rule string (or "UTC"), with
// no file mapped.
bool musl_reads_tz_rule_string(const musl_zone& zone);

// 0: musl reads no leap seconds.
long musl_leap_seconds(const musl_zone& zone);

} // namespace posix_tz

#endif
