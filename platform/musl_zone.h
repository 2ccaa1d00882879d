// TZ as musl reads it (src/time/__tz.c, musl 1.2.3 and 1.2.5): which file
// it maps or which rule string it parses, which data block of the file it
// uses, and its answer at an instant, followed step by step, so that musl
// is asked only where its offset can change.  As with glibc's map, no
// offset the layer reports comes from here: each answer musl gives is
// checked against this reading.
#ifndef MUSL_ZONE_H
#define MUSL_ZONE_H

#include <stddef.h>

#include "civil_time.h"

namespace posix_tz {

// A name as musl keeps it: at most six characters (its TZNAME_MAX) of a
// rule string's name, or a file's abbreviation up to its '\0'.
struct musl_name {
    const char* text; // not ended by '\0': length characters
    int length;
};

// One of musl's two rules, as its getrule leaves it.
struct musl_rule {
    int form;        // 'M', 'J', or 0 for a day counted from 0
    int numbers[3];  // Mm.w.d: month, week, weekday; Jn and n: the day, first
    int time_of_day; // seconds, as musl's getoff reads them (int arithmetic)
};

struct musl_zone {
    // The file musl maps, if any (bytes null: none), and the data block it
    // reads, as views into the bytes.
    const unsigned char* bytes;
    int64_t size;
    const unsigned char* times; // time_count big-endian times, time_size bytes each
    int time_size;
    int64_t time_count;
    bool in_order;
    const unsigned char* type_indexes;
    const unsigned char* types; // 6 bytes each
    int64_t type_count;
    int first_standard_type; // musl's type before the first transition
    const unsigned char* names;
    // The rules past the file's table (its footer, or without one its
    // types), or of a rule string: musl's __timezone, dst_off, __daylight
    // and two rules, whose seconds west of UTC they are.
    long standard_west;
    long daylight_west;
    bool daylight;
    musl_name standard_name, daylight_name;
    musl_rule rule[2];
};

// Where musl takes its zone from.
enum musl_source {
    musl_source_file,        // the file at the returned descriptor
    musl_source_rule_string, // a rule string, with no file
};

// Finds what musl reads for `tz` (null: TZ unset): opens the file it maps
// into *fd, or sets *rule_string to the string it parses ("UTC" where it
// maps no file for a name).
musl_source find_musl_zone(const char* tz, int* fd, const char** rule_string);

// Reads the zone from the `size` bytes of the file musl maps, or with
// `bytes` null, from `rule_string`; false where musl would read outside
// them (the answer then cannot be told).
bool read_musl_zone(const unsigned char* bytes, int64_t size, const char* rule_string, musl_zone* zone);

// musl's UTC offset (seconds east) and name at `instant`; false where it
// cannot be told.
bool musl_type_at(const musl_zone& zone, seconds_t instant, long* utc_offset, musl_name* name);

// The instants in (first, last] at which musl's answer can change: the
// first `capacity` of them, unordered, possibly repeated.  Returns how many
// there are, or -1 where they cannot be told.
int musl_candidates(const musl_zone& zone, seconds_t first, seconds_t last, seconds_t* candidates, int capacity);

} // namespace posix_tz

#endif
