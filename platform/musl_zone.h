// TZ as musl 1.2.3 to 1.2.6 reads it (src/time/__tz.c): which file it maps
// or which rule string it parses, which data block of the file it uses,
// and its answer at an instant, followed step by step, so that musl is
// asked only where its offset can change; no offset the layer reports
// comes from here.
#ifndef MUSL_ZONE_H
#define MUSL_ZONE_H

#include "musl_tz_string.h"
#include "tzif.h"
#include "zone_reading.h"

namespace posix_tz {
namespace musl {

struct zone_data {
    zone_source source; // source_zone_file or source_tz_rule_string where followed
    // The data block musl reads of the file it maps, with source_zone_file,
    // its abbreviations read up to the file's end (names_end).
    tzif_table file;
    // How many types from the first musl may read: those the header counts
    // (or type 0), and up to the highest a transition names past them.
    int64_t types_read;
    // The rules past the file's table (its footer, or without one its
    // types), or of a rule string.
    tz_rules rules;
    // True where every abbreviation musl may give (tm_zone) can be read:
    // its own copies, of a rule string or "UTC", or pointers into its file
    // that the load found inside the file, which musl never reads itself.
    // False until then, and where the table cannot be told.
    bool abbreviations_readable;
};

#include "zone_reading_functions.h"

} // namespace musl
} // namespace posix_tz

#endif
