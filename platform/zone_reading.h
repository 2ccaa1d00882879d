// A C library's reading of its zone data: the C library's own steps, from
// TZ to the data it reads and from that data to its answer at an instant,
// followed so that the C library is asked only where its answer can change.
// No offset in the record comes from a reading; only where TZ is its own
// rule string does the map answer for the C library, in deciding a rule's
// week in other years (posix_time_zone.cpp).
//
// Each reading lives in a namespace of its own, glibc's (glibc_zone.h) or
// musl's (musl_zone.h), with its `zone_data` and the functions that
// zone_reading_functions.h declares for it; unfollowed_zone.h is the
// reading of a C library that is not followed.  The build compiles the one
// for its C library, and zone_map.h names it by the same test.  Here: what
// the readings share.
#ifndef ZONE_READING_H
#define ZONE_READING_H

#include "civil_time.h"
#include "layer_result.h"
#include "zone_file.h"

namespace posix_tz {

// A type's abbreviation as a zone's data holds it.
struct abbreviation_text {
    const char* text; // not ended by '\0': length characters
    int length;
};

// A local time type as a zone's data holds it, which the readings give:
// its UTC offset, in seconds east, and its abbreviation in the data.  (The
// C library's own answers, with the abbreviations it owns, are
// local_time_type and offset_with_name, offset_changes.h.)
struct zone_data_type {
    long utc_offset;
    abbreviation_text abbreviation;
};

inline bool same_type(const zone_data_type& a, const zone_data_type& b)
{
    if (a.utc_offset != b.utc_offset || a.abbreviation.length != b.abbreviation.length)
        return false;
    for (int i = 0; i < a.abbreviation.length; ++i)
        if (a.abbreviation.text[i] != b.abbreviation.text[i])
            return false;
    return true;
}

// Where a C library takes its answers from, as its reading finds.
enum zone_source {
    source_unfollowed,     // not followed: the year is scanned
    source_tz_rule_string, // TZ's own rule string, or the C library's UTC: no file
    source_footer_alone,   // a zone file's footer alone: glibc dropped the table
    source_zone_file,      // a zone file, with the rules past its table
};

// What a C library makes of a zone file it opens.
enum tzif_verdict {
    tzif_read,     // it reads the file: the zone holds what it reads
    tzif_rejected, // it rejects it: glibc reads TZ as a rule string (UTC where the name is
                   // /etc/localtime or empty), musl takes "UTC"
    tzif_unknown,  // neither can be told: more than the layer reads, a file neither regular
                   // nor a directory (glibc's), glibc's counts read as enormous sizes,
                   // neither types nor transitions (glibc's), musl's reads past the file, a
                   // file shorter than its size (musl's)
};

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
