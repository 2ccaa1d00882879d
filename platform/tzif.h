// TZif zone files (RFC 8536) as glibc reads them (time/tzfile.c): which
// files it accepts, which data block it reads (version 1's 32-bit times in
// a file of version '\0', else the 64-bit block after it, leap seconds and
// all), and the footer it takes past the last transition.  The file says
// where glibc's offset can change; the offsets are asked of the C library.
#ifndef TZIF_H
#define TZIF_H

#include "civil_time.h"

namespace posix_tz {

// The data block glibc reads, as views into the file's bytes.
struct tzif_data {
    const unsigned char* times; // time_count big-endian times, time_size bytes each
    int time_size;              // 4 (version '\0') or 8
    int64_t time_count;
    bool in_order;                     // no time before the one ahead of it
    const unsigned char* type_indexes; // one a transition
    const unsigned char* types;        // type_count records of 6 bytes
    int64_t type_count;
    const char* names; // the abbreviations, name_bytes in all
    int64_t name_bytes;
    const char* footer;           // the TZ string past the last transition, null if none
    long largest_leap_correction; // seconds, in either direction; 0 without leap seconds
};

enum tzif_verdict {
    tzif_read,     // glibc reads the file: `data` holds what it reads
    tzif_rejected, // glibc rejects it and reads TZ as a rule string
    tzif_unknown,  // neither can be told (counts glibc reads as enormous sizes: not worth following)
};

// How many of a zone file's first bytes glibc reads, as far as its first
// `have` bytes at `bytes` tell, in a file of `file_size` bytes: the
// header; in a file past version 1, the second header after the first
// block; then the block the header in use counts, and in a file past
// version 1 the rest of the file, its footer.  `have` where no more is
// wanted (a file glibc rejects, or one read far enough); never more than
// `file_size`.
int64_t tzif_size_glibc_reads(const unsigned char* bytes, int64_t have, int64_t file_size);

// What glibc makes of the `size` bytes at `bytes` as a zone file.  The
// footer is ended in place, on the file's last byte, which glibc never
// reads.
tzif_verdict read_tzif(unsigned char* bytes, int64_t size, tzif_data* data);

// Time `i` of a table of big-endian times `time_size` (4 or 8) bytes long,
// as TZif files hold them; and the index of the first of the `count` times
// of such a table, in order, that is after `instant`.
seconds_t tzif_table_time(const unsigned char* times, int time_size, int64_t i);
int64_t tzif_first_time_after(const unsigned char* times, int time_size, int64_t count, seconds_t instant);

// Transition `i`'s time, its type, and a type's UTC offset and flags.
seconds_t tzif_time(const tzif_data& data, int64_t i);
int tzif_type_of(const tzif_data& data, int64_t i);
long tzif_offset(const tzif_data& data, int type);
const char* tzif_abbreviation(const tzif_data& data, int type); // ends at a '\0' or at the names' end
bool tzif_is_dst(const tzif_data& data, int type);

// The type glibc uses before the first transition: the first that is not
// daylight time, or the first of all.
int tzif_first_standard_type(const tzif_data& data);

} // namespace posix_tz

#endif
