// TZ as musl 1.2.3 to 1.2.6 reads it (src/time/__tz.c): which file it maps
// or which rule string it parses, which data block of the file it uses,
// and its answer at an instant, followed step by step, so that musl is
// asked only where its offset can change; no offset the layer reports
// comes from here.
#ifndef MUSL_ZONE_H
#define MUSL_ZONE_H

#include "tzif.h"
#include "zone_reading.h"

namespace posix_tz {
namespace musl {

// One of musl's two rules, as its getrule leaves it.
struct tz_rule {
    int form;        // 'M', 'J', or 0 for a day counted from 0
    int numbers[3];  // Mm.w.d: month, week, weekday; Jn and n: the day, first
    int time_of_day; // seconds, as musl's getoff reads them (int arithmetic)
};

struct zone_data {
    zone_source source; // source_zone_file or source_tz_rule_string where followed
    // The data block musl reads of the file it maps, with source_zone_file,
    // its abbreviations read up to the file's end (names_end).
    tzif_table file;
    // The types musl may read: those the header counts (or type 0) and
    // any a transition names past them.
    int64_t types_read;
    // The rules past the file's table (its footer, or without one its
    // types), or of a rule string: musl's __timezone, dst_off, __daylight
    // and two rules, whose seconds west of UTC they are.
    long standard_west;
    long daylight_west;
    bool daylight;
    abbreviation_text standard_abbreviation,
        daylight_abbreviation; // a rule string's at most six characters (musl's TZNAME_MAX)
    tz_rule rule[2];
    // True where the load found every abbreviation musl may give, a
    // pointer into its file (tm_zone), inside the file: musl never reads
    // them itself.  False until then, and where the table cannot be told.
    bool abbreviations_inside;
};

#include "zone_reading_functions.h"

} // namespace musl
} // namespace posix_tz

#endif
