// TZ as glibc 2.36 to 2.43 reads it (time/tzset.c, time/tzfile.c): the
// zone file it reads, with its own checks, the block it takes (version 1's
// 32-bit times in a file of version '\0', else the 64-bit block, leap
// seconds and all) and the footer past the last transition; or the rule
// string; or UTC.  Followed step by step, so that glibc is asked only where
// its offset can change; no offset the layer reports comes from here.
#ifndef GLIBC_ZONE_H
#define GLIBC_ZONE_H

#include "glibc_tz_string.h"
#include "tzif.h"
#include "zone_reading.h"

namespace posix_tz {
namespace glibc {

struct zone_data {
    zone_source source;
    tzif_table file;              // the block glibc reads, with source_zone_file
    long largest_leap_correction; // seconds, in either direction; 0 without leap seconds
    // The rule string glibc reads where it reads no file: TZ's name (the
    // "Universal" it reads for TZ ""), or "UTC0" for its UTC; or the
    // file's footer (null: none).
    const char* rule_string;
    // Its rules: parsed at load for a TZ rule string, and for a footer
    // first asked past the table or that may want the default rules; else
    // when a question first reaches them, as glibc parses a footer only at
    // a conversion past the last transition (__tzfile_compute; musl parses
    // it at load).  Most years of a zone file are before its footer's, and
    // the parse costs about 1,800 instructions.  A memo of the text above;
    // it reads no file.
    mutable bool rules_parsed;
    mutable tz_rules rules;
    // Known at load, where the footer names a daylight time without rules:
    // glibc then reads "posixrules" at its first conversion past the last
    // transition, and takes its changes if it has two types or more (not
    // followed: the queries past the last transition tell nothing), else
    // drops the file's table.
    bool footer_wants_default_rules;
    bool footer_takes_posixrules;
    // The instant of glibc's first conversion.
    seconds_t first_asked;
};

#include "zone_reading_functions.h"

} // namespace glibc
} // namespace posix_tz

#endif
