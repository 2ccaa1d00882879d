// TZif zone files (RFC 8536) as laid out.  Both readings share the sizes,
// the data block's table, the types and their names, the order of the
// table, the type before the first transition, and the transitions in a
// window.  The header and its counts, and the size of a block, are read by
// glibc's reading alone: musl reads the counts its own way, in its own
// 32-bit arithmetic (musl_zone.cpp).  Which files each C library accepts,
// which block it reads and what it makes of the rest are its own
// (glibc_zone.cpp, musl_zone.cpp).
#ifndef TZIF_H
#define TZIF_H

#include "zone_reading.h"

namespace posix_tz {

// A header: "TZif", a version byte, 15 reserved bytes, then six 32-bit
// big-endian counts (section 3.1).
const int tzif_header_size = 44;
// A type record: a 32-bit UTC offset, the DST flag, the name's index.
const int tzif_type_size = 6;

inline uint32_t tzif_be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A header's counts: as glibc reads them, each the signed 32-bit number it
// is stored as; musl's reading fills in only the times and the types, as
// the unsigned numbers musl reads.
struct tzif_counts {
    int64_t isut, isstd, leap, time, type, chars;
};

// The header at `at` of the `size` bytes at `bytes`; false if the bytes are
// not there or not TZif.  (glibc's reading alone.)
bool tzif_read_header(const unsigned char* bytes, int64_t size, int64_t at, tzif_counts* counts,
                      unsigned char* version);

// True if a count is negative.  (glibc's reading alone.)
bool tzif_any_negative(const tzif_counts& c);

// The bytes of the block after a header with counts `c`, with times
// `time_size` (4 or 8) bytes long: the times, their type indexes, the
// types, the names, the leap seconds and the two flag arrays.  (glibc's
// reading alone.)
int64_t tzif_block_size(const tzif_counts& c, int time_size);

// A data block's table, as views into the file's bytes.
struct tzif_table {
    const unsigned char* times; // time_count big-endian times, time_size bytes each
    int time_size;              // 4 or 8
    int64_t time_count;
    const unsigned char* type_indexes; // one a transition
    const unsigned char* types;        // type_count records
    int64_t type_count;
    const char* names;     // the abbreviations, each up to a '\0' or names_end
    const char* names_end; // the end of the bytes a name may be read from
    bool in_order;         // no time before the one ahead of it
};

// The table of the block at `block`, after a header with counts `c`, its
// times `time_size` bytes long, its names read up to `names_end` (null: to
// the end of the names the header counts).  The caller has checked that
// the block's bytes are there; the order is not looked at
// (tzif_times_in_order).
tzif_table tzif_table_at(const unsigned char* block, const tzif_counts& c, int time_size, const char* names_end);

// True if no time of the table is before the one ahead of it.
bool tzif_times_in_order(const tzif_table& table);

// Transition `i`'s time and type, and a type's UTC offset, name and flag.
seconds_t tzif_time(const tzif_table& table, int64_t i);
int tzif_type_of(const tzif_table& table, int64_t i);
long tzif_offset(const tzif_table& table, int type);
abbreviation_text tzif_abbreviation(const tzif_table& table, int type);
bool tzif_is_dst(const tzif_table& table, int type);
zone_data_type tzif_type(const tzif_table& table, int type);

// Widens [*lowest, *highest] to hold the UTC offset of every type of the
// table.
void tzif_widen_offsets(const tzif_table& table, long* lowest, long* highest);

// The type both C libraries use before the first transition (glibc's
// __tzfile_compute, musl's scan_trans): the first that is not daylight
// time, or the first of all.
int tzif_first_standard_type(const tzif_table& table);

// The index of the first transition after `instant` (time_count where
// none is), in a table in order (the transitions in a window below, and
// each reading's search of such a table).
int64_t tzif_first_time_after(const tzif_table& table, seconds_t instant);

// The types at the second before `instant` and at it, found by one
// search, where both lie inside a table in order (from its first
// transition to before its last): both C libraries then take the type of
// the last transition at or before each.  False elsewhere, where each
// reading has its own rules.
inline bool tzif_types_around_inside(const tzif_table& table, seconds_t instant, zone_data_type* before,
                                     zone_data_type* after)
{
    const int64_t n = table.time_count;
    if (!table.in_order || n == 0 || instant - 1 < tzif_time(table, 0) || instant >= tzif_time(table, n - 1))
        return false;
    // The first transition after instant - 1, and the first after instant.
    const int64_t after_before = tzif_first_time_after(table, instant - 1);
    int64_t after_instant = after_before;
    while (after_instant < n && tzif_time(table, after_instant) <= instant)
        ++after_instant;
    *before = tzif_type(table, tzif_type_of(table, after_before - 1));
    *after = tzif_type(table, tzif_type_of(table, after_instant - 1));
    return true;
}

// Adds the table's transitions in (first, last] to the candidates (see
// add_candidate): in a table in order those a search finds there, in a
// table out of order each one, looked at in turn.
void tzif_add_transitions(const tzif_table& table, seconds_t first, seconds_t last, seconds_t* candidates, int capacity,
                          int* count);

} // namespace posix_tz

#endif
