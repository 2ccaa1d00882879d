// TZ as musl reads it (src/time/__tz.c, musl 1.2.3 and 1.2.5): which file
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

// Reads what musl reads for `tz` (null: TZ unset), the file it maps into
// `bytes`; false where musl would read outside the file or the string (its
// answers then cannot be told).  zone->names_outside is set either way.
bool load_musl_zone(const char* tz, zone_file_bytes* bytes, musl_zone* zone);

// Widens [*lowest, *highest] to hold every UTC offset of musl's data:
// every type of the file, and the rules' offsets.
bool musl_offset_range(const musl_zone& zone, long* lowest, long* highest);

// musl's local time type at `instant`; false where it cannot be told.
bool musl_type_at(const musl_zone& zone, seconds_t instant, zone_type* type);

// The instants in (first, last] at which musl's answer can change: the
// first `capacity` of them, unordered, possibly repeated.  Returns how many
// there are, or map_cannot_tell.
int musl_candidates(const musl_zone& zone, seconds_t first, seconds_t last, seconds_t* candidates, int capacity);

} // namespace posix_tz

#endif
