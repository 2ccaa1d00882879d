// TZif zone files as glibc reads them (see tzif.h).  The checks below are
// glibc's own, in its order: a file it rejects must be rejected here, and
// one it reads must be read here, byte for byte the same data.
#include "tzif.h"

#include <stdint.h>
#include <string.h>

namespace posix_tz {

namespace {

// A TZif header: "TZif", a version byte, 15 reserved bytes, then six
// 32-bit big-endian counts (RFC 8536, section 3.1).
const int version_at = 4;
const int counts_at = 20;
const int count_size = 4;
const int header_size = counts_at + 6 * count_size;
const int type_record_size = 6; // a 32-bit offset, the DST flag, the name's index

struct tzif_counts {
    int64_t isut, isstd, leap, time, type, chars;
};

uint32_t read_be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

int64_t read_be64(const unsigned char* p)
{
    // One load and a byte swap: the whole table passes through here.
    uint64_t u;
    memcpy(&u, p, sizeof u);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    u = __builtin_bswap64(u);
#endif
    return static_cast<int64_t>(u);
}

// The header at `at`; false if the bytes are not there or not TZif.
// Counts glibc would read as sizes beyond any file are set to -1.
bool read_header(const unsigned char* bytes, int64_t size, int64_t at, tzif_counts* c, unsigned char* version)
{
    if (at < 0 || size - at < header_size)
        return false;
    const unsigned char* h = bytes + at;
    if (h[0] != 'T' || h[1] != 'Z' || h[2] != 'i' || h[3] != 'f')
        return false;
    *version = h[version_at];
    const unsigned char* n = h + counts_at;
    int64_t* fields[] = {&c->isut, &c->isstd, &c->leap, &c->time, &c->type, &c->chars};
    for (int i = 0; i < 6; ++i)
        *fields[i] = static_cast<int32_t>(read_be32(n + i * count_size));
    return true;
}

template <int time_size> seconds_t time_at(const unsigned char* times, int64_t i)
{
    const unsigned char* p = times + i * time_size;
    return time_size == 8 ? read_be64(p) : static_cast<int32_t>(read_be32(p));
}

// True if no time of the table is before the one ahead of it.  Every time
// passes through here, so four are compared at once, with one branch.
template <int time_size> bool times_in_order(const unsigned char* times, int64_t count)
{
    if (count == 0)
        return true;
    seconds_t previous = time_at<time_size>(times, 0);
    int64_t i = 1;
    for (; i + 4 <= count; i += 4) {
        const seconds_t a = time_at<time_size>(times, i);
        const seconds_t b = time_at<time_size>(times, i + 1);
        const seconds_t c = time_at<time_size>(times, i + 2);
        const seconds_t d = time_at<time_size>(times, i + 3);
        if ((a < previous) | (b < a) | (c < b) | (d < c))
            return false;
        previous = d;
    }
    for (; i < count; ++i) {
        const seconds_t at = time_at<time_size>(times, i);
        if (at < previous)
            return false;
        previous = at;
    }
    return true;
}

// True if each of the `count` type indexes is below `type_count`.  Eight
// are tested at once, as the bytes of one word, where the count is at most
// 128: adding 128 - type_count to a byte sets its high bit exactly where it
// is type_count or more, and no byte below 128 carries into the next (one
// of 128 or more has its high bit set already, and fails whatever it
// carries).
bool type_indexes_valid(const unsigned char* indexes, int64_t count, int64_t type_count)
{
    const uint64_t each_byte = 0x0101010101010101u;
    const uint64_t high_bits = each_byte * 0x80u;
    int64_t i = 0;
    if (type_count >= 1 && type_count <= 128) {
        const uint64_t raise = each_byte * static_cast<uint64_t>(128 - type_count);
        uint64_t too_high = 0;
        for (; i + 8 <= count; i += 8) {
            uint64_t eight;
            memcpy(&eight, indexes + i, sizeof eight);
            too_high |= (eight + raise) | eight;
        }
        if ((too_high & high_bits) != 0)
            return false;
    }
    for (; i < count; ++i)
        if (indexes[i] >= type_count)
            return false;
    return true;
}

bool any_negative(const tzif_counts& c)
{
    return c.isut < 0 || c.isstd < 0 || c.leap < 0 || c.time < 0 || c.type < 0 || c.chars < 0;
}

// The bytes of the block after a header with counts `c`, with times
// `time_size` bytes long: the times, their type indexes, the types, the
// names, the leap seconds and the two flag arrays.
int64_t block_size(const tzif_counts& c, int time_size)
{
    return c.time * (time_size + 1) + c.type * type_record_size + c.chars + c.leap * (time_size + 4) + c.isstd + c.isut;
}

} // namespace

tzif_verdict read_tzif(unsigned char* bytes, int64_t size, tzif_data* data)
{
    *data = tzif_data();
    tzif_counts c;
    unsigned char version = 0;
    int64_t at = 0;
    int time_size = 4;
    for (;;) {
        if (!read_header(bytes, size, at, &c, &version))
            return tzif_rejected;
        // glibc reads a negative count as an enormous size; what it then
        // does is not worth following.
        if (any_negative(c))
            return tzif_unknown;
        at += header_size;
        if (c.isstd > c.type || c.isut > c.type)
            return tzif_rejected;
        if (time_size == 8 || version == '\0')
            break;
        // Any version but '\0': skip the 32-bit block for the 64-bit one.
        time_size = 8;
        at += block_size(c, 4);
    }

    const int64_t table = c.time * (time_size + 1) + c.type * type_record_size + c.chars;
    const int64_t leap_size = c.leap * (time_size + 4);
    if (time_size == 8) {
        int64_t rest = size - at;
        if (rest < table)
            return tzif_rejected;
        rest -= table;
        if (rest < leap_size)
            return tzif_rejected;
        rest -= leap_size;
        if (rest < c.isstd)
            return tzif_rejected;
        rest -= c.isstd;
        if (rest == 0 || rest - 1 < c.isut)
            return tzif_rejected;
        // At least "\n" and one more byte for the footer.
        if (rest - c.isut - 1 == 0)
            return tzif_rejected;
    } else if (size - at < block_size(c, time_size)) {
        return tzif_rejected; // a read comes short
    }

    data->time_size = time_size;
    data->time_count = c.time;
    data->times = bytes + at;
    data->type_indexes = data->times + c.time * time_size;
    data->types = data->type_indexes + c.time;
    data->type_count = c.type;
    const unsigned char* names = data->types + c.type * type_record_size;
    data->names = reinterpret_cast<const char*>(names);
    data->name_bytes = c.chars;

    if (!type_indexes_valid(data->type_indexes, c.time, c.type))
        return tzif_rejected;
    data->in_order = time_size == 8 ? times_in_order<8>(data->times, c.time) : times_in_order<4>(data->times, c.time);
    for (int64_t i = 0; i < c.type; ++i) {
        const unsigned char* t = data->types + i * type_record_size;
        if (t[4] > 1 || t[5] > c.chars)
            return tzif_rejected;
    }

    const unsigned char* leaps = names + c.chars;
    for (int64_t i = 0; i < c.leap; ++i) {
        const long correction = static_cast<int32_t>(read_be32(leaps + i * (time_size + 4) + time_size));
        const long size_of_it = correction < 0 ? -correction : correction;
        if (size_of_it > data->largest_leap_correction)
            data->largest_leap_correction = size_of_it;
    }

    // The footer: "\n" then the string, whose last byte glibc never reads
    // (it is meant to be the closing "\n"), up to a '\0'.
    // After the leap seconds, the isstd and isut flags, which glibc reads
    // for nothing the map needs.
    unsigned char* footer = bytes + (names - bytes) + c.chars + leap_size + c.isstd + c.isut;
    if (time_size == 8 && footer[0] == '\n') {
        bytes[size - 1] = '\0';
        if (footer[1] != '\0')
            data->footer = reinterpret_cast<const char*>(footer + 1);
    }
    return tzif_read;
}

int64_t tzif_size_glibc_reads(const unsigned char* bytes, int64_t have, int64_t file_size)
{
    const int64_t first_header = header_size < file_size ? header_size : file_size;
    if (have < first_header)
        return first_header;
    tzif_counts c;
    unsigned char version = 0;
    if (!read_header(bytes, have, 0, &c, &version) || any_negative(c))
        return have;
    const int64_t after_first_block = header_size + block_size(c, 4);
    if (version == '\0')
        return after_first_block < file_size ? after_first_block : file_size;
    const int64_t second_header = after_first_block + header_size;
    if (second_header > file_size)
        return have; // glibc's read of the second header comes short
    if (have < second_header)
        return second_header;
    // The 64-bit block and the footer: glibc takes all that follows the
    // block as the footer, so it reads to the end of the file.
    return file_size;
}

seconds_t tzif_table_time(const unsigned char* times, int time_size, int64_t i)
{
    return time_size == 8 ? time_at<8>(times, i) : time_at<4>(times, i);
}

int64_t tzif_first_time_after(const unsigned char* times, int time_size, int64_t count, seconds_t instant)
{
    int64_t low = 0;
    int64_t high = count;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (tzif_table_time(times, time_size, middle) <= instant)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

seconds_t tzif_time(const tzif_data& data, int64_t i)
{
    return tzif_table_time(data.times, data.time_size, i);
}

int tzif_type_of(const tzif_data& data, int64_t i)
{
    return data.type_indexes[i];
}

long tzif_offset(const tzif_data& data, int type)
{
    return static_cast<int32_t>(read_be32(data.types + type * type_record_size));
}

const char* tzif_abbreviation(const tzif_data& data, int type)
{
    return data.names + data.types[type * type_record_size + 5];
}

bool tzif_is_dst(const tzif_data& data, int type)
{
    return data.types[type * type_record_size + 4] != 0;
}

int tzif_first_standard_type(const tzif_data& data)
{
    for (int type = 0; type < data.type_count; ++type)
        if (!tzif_is_dst(data, type))
            return type;
    return 0;
}

} // namespace posix_tz
