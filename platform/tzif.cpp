// TZif zone files as laid out (see tzif.h).
#include "tzif.h"

#include <string.h>

namespace posix_tz {

namespace {

// The magic "TZif" fills bytes 0–3 and the version byte follows; the six counts start after the 15
// reserved bytes, at 4 + 1 + 15 = 20.
const int version_at = 4;
const int counts_at = 20;
const int count_size = 4;

int64_t read_be64(const unsigned char* p)
{
    // One load and a byte swap: the whole table passes through here.
    uint64_t u;
    // memcpy reads the eight bytes whatever their alignment in the file's buffer; on a big-endian
    // host they are already in order and no swap is made.
    memcpy(&u, p, sizeof u);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    u = __builtin_bswap64(u);
#endif
    return static_cast<int64_t>(u);
}

// A 4-byte time is sign-extended through int32_t, so a stored time before 1970 stays negative in
// seconds_t.
template <int time_size> seconds_t time_at(const unsigned char* times, int64_t i)
{
    const unsigned char* p = times + i * time_size;
    return time_size == 8 ? read_be64(p) : static_cast<int32_t>(tzif_be32(p));
}

// True if no time of the table is before the one ahead of it.  Every time
// passes through here, so four are compared at once, with one branch.
template <int time_size> bool times_in_order(const unsigned char* times, int64_t count)
{
    // An empty table has no pair out of order.
    if (count == 0)
        return true;
    seconds_t previous = time_at<time_size>(times, 0);
    int64_t i = 1;
    // Runs while four times remain after the previous one. Example: count 10 gives passes at i = 1
    // and 5, covering 1–8, and the tail loop then checks 9.
    for (; i + 4 <= count; i += 4) {
        const seconds_t a = time_at<time_size>(times, i);
        const seconds_t b = time_at<time_size>(times, i + 1);
        const seconds_t c = time_at<time_size>(times, i + 2);
        const seconds_t d = time_at<time_size>(times, i + 3);
        // Bitwise | evaluates all four comparisons without short-circuit branches; equal
        // neighbours pass, since only a strict decrease fails.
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

const unsigned char* type_record(const tzif_table& table, int type)
{
    return table.types + type * tzif_type_size;
}

} // namespace

bool tzif_read_header(const unsigned char* bytes, int64_t size, int64_t at, tzif_counts* c, unsigned char* version)
{
    // Written as size - at so that at plus the header size cannot overflow.
    if (at < 0 || size - at < tzif_header_size)
        return false;
    const unsigned char* h = bytes + at;
    if (h[0] != 'T' || h[1] != 'Z' || h[2] != 'i' || h[3] != 'f')
        return false;
    *version = h[version_at];
    const unsigned char* n = h + counts_at;
    // The counts are stored in this order. The cast through int32_t turns a stored count above
    // 2^31 - 1 into a negative one, which tzif_any_negative then reports.
    int64_t* fields[] = {&c->isut, &c->isstd, &c->leap, &c->time, &c->type, &c->chars};
    for (int i = 0; i < 6; ++i)
        *fields[i] = static_cast<int32_t>(tzif_be32(n + i * count_size));
    return true;
}

bool tzif_any_negative(const tzif_counts& c)
{
    return c.isut < 0 || c.isstd < 0 || c.leap < 0 || c.time < 0 || c.type < 0 || c.chars < 0;
}

int64_t tzif_block_size(const tzif_counts& c, int time_size)
{
    // Each time adds one byte for its type index, and each leap record adds a 4-byte correction.
    // In int64_t the product of 32-bit counts cannot overflow. Example: 2 times, 1 type, 4 name
    // bytes, 4-byte times: 2·5 + 6 + 4 = 20.
    return c.time * (time_size + 1) + c.type * tzif_type_size + c.chars + c.leap * (time_size + 4) + c.isstd + c.isut;
}

tzif_table tzif_table_at(const unsigned char* block, const tzif_counts& c, int time_size, const char* names_end)
{
    tzif_table table;
    // The parts lie back to back in the order tzif_block_size counts them.
    table.times = block;
    table.time_size = time_size;
    table.time_count = c.time;
    table.type_indexes = block + c.time * time_size;
    table.types = table.type_indexes + c.time;
    table.type_count = c.type;
    table.names = reinterpret_cast<const char*>(table.types + c.type * tzif_type_size);
    table.names_end = names_end != nullptr ? names_end : table.names + c.chars;
    // Left false until the caller checks with tzif_times_in_order; searches are used only on a
    // table marked in order.
    table.in_order = false;
    return table;
}

bool tzif_times_in_order(const tzif_table& table)
{
    return table.time_size == 8 ? times_in_order<8>(table.times, table.time_count)
                                : times_in_order<4>(table.times, table.time_count);
}

seconds_t tzif_time(const tzif_table& table, int64_t i)
{
    return table.time_size == 8 ? time_at<8>(table.times, i) : time_at<4>(table.times, i);
}

int tzif_type_of(const tzif_table& table, int64_t i)
{
    // A type index is one unsigned byte, 0 to 255; it is not compared with type_count here.
    return table.type_indexes[i];
}

long tzif_offset(const tzif_table& table, int type)
{
    return static_cast<int32_t>(tzif_be32(type_record(table, type)));
}

abbreviation_text tzif_abbreviation(const tzif_table& table, int type)
{
    // A name past the end is empty, its pointer formed only inside.
    const int at = type_record(table, type)[5];
    if (table.names_end - table.names <= at)
        return {table.names_end, 0};
    const char* name = table.names + at;
    int length = 0;
    // A name that reaches names_end without a '\0' is cut there.
    while (name + length < table.names_end && name[length] != '\0')
        ++length;
    return {name, length};
}

bool tzif_is_dst(const tzif_table& table, int type)
{
    return type_record(table, type)[4] != 0;
}

zone_data_type tzif_type(const tzif_table& table, int type)
{
    return {tzif_offset(table, type), tzif_abbreviation(table, type)};
}

void tzif_widen_offsets(const tzif_table& table, long* lowest, long* highest)
{
    for (int type = 0; type < table.type_count; ++type) {
        const long offset = tzif_offset(table, type);
        *lowest = offset < *lowest ? offset : *lowest;
        *highest = offset > *highest ? offset : *highest;
    }
}

int tzif_first_standard_type(const tzif_table& table)
{
    for (int type = 0; type < table.type_count; ++type)
        if (!tzif_is_dst(table, type))
            return type;
    return 0;
}

// An upper-bound binary search. Example: times {10, 20, 30} and instant 20 give index 2, since a
// time equal to instant is not after it.
int64_t tzif_first_time_after(const tzif_table& table, seconds_t instant)
{
    int64_t low = 0;
    int64_t high = table.time_count;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (tzif_time(table, middle) <= instant)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void tzif_add_transitions(const tzif_table& table, seconds_t first, seconds_t last, seconds_t* candidates, int capacity,
                          int* count)
{
    // In a table in order, the scan starts past first and stops after last. Otherwise every time
    // is handed to add_candidate, whatever its place.
    int64_t i = table.in_order ? tzif_first_time_after(table, first) : 0;
    for (; i < table.time_count; ++i) {
        const seconds_t at = tzif_time(table, i);
        if (table.in_order && at > last)
            break;
        add_candidate(at, first, last, candidates, capacity, count);
    }
}

} // namespace posix_tz
