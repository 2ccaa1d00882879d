// The zone file as a map of where the C library's UTC offset can change.
//
// glibc reads a TZif file of version 2 or later like this (tzfile.c): before
// the first transition and in a file without transitions, the first
// standard-time type; between transitions, the type of the last one at or
// before the instant; at and after the last transition, the file's footer, a
// POSIX TZ string.  So, in a file whose transition times are in order, the
// offset can change only at a transition, and past the last one only if the
// footer has a daylight part.  A file without transitions has one offset
// for all time (glibc then ignores the footer; checked on Debian 12's
// glibc 2.36 and Debian 13's 2.41 by the tests that compare with the scan).
//
// Only the headers, the transition times and the footer are read, with a
// few small reads.  Anything unexpected means "no map", and the caller
// scans.  The map is only drawn for glibc, whose way of finding the file it
// mirrors: other C libraries find and read files differently (musl ignores
// TZDIR, reads "EST5EDT" as a rule string, and applies the footer to all
// time in a file with one transition) and always scan.
#include "zone_file_map.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <sys/auxv.h>
#endif

namespace posix_tz {

namespace {

// Larger than any real zone file (the largest with leap seconds are under
// 4 KiB); a larger file is not a zone file this map trusts.
const int64_t largest_zone_file = 64 * 1024;

// The longest footer read: real ones are under 64 bytes.
const int longest_footer = 127;

// A TZif header: the magic "TZif", a version byte, 15 reserved bytes, then
// six 32-bit big-endian counts (RFC 8536, section 3.1).
const int version_at = 4;
const int counts_at = 20;
const int count_size = 4;
const int header_size = counts_at + 6 * count_size;

// The transition times are read this many at a time (4 KiB): real zone
// files have at most a few hundred.
const int times_per_read = 512;
const int v2_time_size = 8; // 64-bit times in the version 2 data

struct tzif_counts {
    int64_t isut, isstd, leap, time, type, chars;
};

int64_t read_be32(const unsigned char* p)
{
    const uint32_t u = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return static_cast<int32_t>(u);
}

int64_t read_be64(const unsigned char* p)
{
    // One load and a byte swap: the transition table is read whole.
    uint64_t u;
    memcpy(&u, p, sizeof u);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    u = __builtin_bswap64(u);
#endif
    return static_cast<int64_t>(u);
}

bool read_exactly(int fd, void* to, int64_t size, int64_t at)
{
    return pread(fd, to, static_cast<size_t>(size), static_cast<off_t>(at)) == size;
}

// Reads the header at `at`; false unless it is TZif of version 2 or later
// with counts that are not negative.
bool read_header(int fd, int64_t at, tzif_counts* c)
{
    unsigned char h[header_size];
    if (!read_exactly(fd, h, header_size, at) || h[0] != 'T' || h[1] != 'Z' || h[2] != 'i' || h[3] != 'f' ||
        h[version_at] < '2')
        return false;
    const unsigned char* counts = h + counts_at;
    *c = {read_be32(counts),
          read_be32(counts + count_size),
          read_be32(counts + 2 * count_size),
          read_be32(counts + 3 * count_size),
          read_be32(counts + 4 * count_size),
          read_be32(counts + 5 * count_size)};
    return c->isut >= 0 && c->isstd >= 0 && c->leap >= 0 && c->time >= 0 && c->type >= 0 && c->chars >= 0;
}

// The size of a data block whose times are `time_size` bytes long.
int64_t data_size(const tzif_counts& c, int64_t time_size)
{
    return c.time * (time_size + 1) + c.type * 6 + c.chars + c.leap * (time_size + 4) + c.isstd + c.isut;
}

// True if the `count` big-endian times at `times` are in order and none is
// before `*previous`; sets `*previous` to the last.  Every time of the
// table passes through this loop, so it does nothing else.
bool in_order(const unsigned char* times, int64_t count, seconds_t* previous)
{
    seconds_t before = *previous;
    for (const unsigned char* p = times; p != times + count * v2_time_size; p += v2_time_size) {
        const seconds_t at = read_be64(p);
        if (at < before)
            return false;
        before = at;
    }
    *previous = before;
    return true;
}

// Adds to the `count` instants found so far those of the `batch` sorted
// big-endian times at `times` that lie in [first, last], skipping a time
// equal to the one before it in the table (`before_batch` for the first).
// Writes the first `capacity`; returns the new count.
int collect_in_interval(const unsigned char* times, int64_t batch, seconds_t before_batch, seconds_t first,
                        seconds_t last, seconds_t* instants, int capacity, int count)
{
    // Binary search for the first time at or after `first`.
    int64_t low = 0;
    int64_t high = batch;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (read_be64(times + middle * v2_time_size) < first)
            low = middle + 1;
        else
            high = middle;
    }
    seconds_t preceding = low > 0 ? read_be64(times + (low - 1) * v2_time_size) : before_batch;
    for (int64_t i = low; i < batch; ++i) {
        const seconds_t at = read_be64(times + i * v2_time_size);
        if (at > last)
            break;
        if (at != preceding) {
            if (count < capacity)
                instants[count] = at;
            ++count;
        }
        preceding = at;
    }
    return count;
}

// A POSIX TZ abbreviation: three or more letters, or <...> quoted.
const char* skip_name(const char* s)
{
    const char* p = s;
    if (*p == '<') {
        while (*++p != '>')
            if (*p == '\0')
                return nullptr;
        return p - s >= 4 ? p + 1 : nullptr;
    }
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
        ++p;
    return p - s >= 3 ? p : nullptr;
}

// A POSIX TZ offset: [+-]hh[:mm[:ss]].
const char* skip_offset(const char* p)
{
    if (*p == '+' || *p == '-')
        ++p;
    for (int part = 0; part < 3; ++part) {
        if (part > 0 && *p++ != ':')
            return nullptr;
        if (*p < '0' || *p > '9')
            return nullptr;
        for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
            if (++digits > 3)
                return nullptr;
        if (*p != ':')
            return p;
    }
    return p;
}

// True if the TZ string is a standard time alone: a name and an offset,
// with no daylight part.
bool standard_time_only(const char* tz)
{
    const char* p = skip_name(tz);
    p = p != nullptr ? skip_offset(p) : nullptr;
    return p != nullptr && *p == '\0';
}

// Reads the footer at `at` into `footer` (of `size` bytes), which must end
// the file: "\n", a TZ string of no other line ends, "\n".  Leaves the
// string, after the first "\n", ended by a '\0'.
bool read_footer(int fd, int64_t at, char* footer, size_t size)
{
    const ssize_t footer_size = pread(fd, footer, size, static_cast<off_t>(at));
    if (footer_size < 2 || footer_size == static_cast<ssize_t>(size) || footer[0] != '\n' ||
        footer[footer_size - 1] != '\n')
        return false;
    footer[footer_size - 1] = '\0';
    for (ssize_t i = 1; i < footer_size - 1; ++i)
        if (footer[i] == '\n')
            return false;
    return true;
}

#if defined(__GLIBC__)

// Joins `dir`, a slash and `name` into `path` of `size` bytes; false if
// they do not fit.  (Plain loops: each further C-library function costs
// this short-lived process a dynamic symbol lookup.)
bool join_path(char* path, size_t size, const char* dir, const char* name)
{
    size_t n = 0;
    const char* const parts[] = {dir, "/", name};
    for (const char* part : parts)
        for (; part != nullptr && *part != '\0'; ++part) {
            if (n + 1 >= size)
                return false;
            path[n++] = *part;
        }
    path[n] = '\0';
    return true;
}

// The file glibc reads for the current TZ, into `path`; false if it reads
// none or this map does not follow it there.
bool zone_file_path(char* path, size_t size)
{
    const char* tz = getenv("TZ");
    if (tz == nullptr)
        tz = "/etc/localtime";
    if (*tz == ':')
        ++tz;
    // glibc looks for a file of that name even where TZ reads as a rule
    // string ("EST5EDT", "GMT0"), and reads the rules only if there is none;
    // so does the map, which then finds no file.
    if (*tz == '\0')
        return false;
    if (*tz == '/')
        return join_path(path, size, nullptr, tz + 1); // the slash put back
    const char* dir = getenv("TZDIR");
    if (dir == nullptr || *dir == '\0')
        dir = "/usr/share/zoneinfo";
    return join_path(path, size, dir, tz);
}

#endif

} // namespace

int tzif_change_instants(int fd, seconds_t first, seconds_t last, seconds_t* instants, int capacity)
{
    // With a 32-bit time_t glibc reads the version 1 data and no footer.
    if (sizeof(time_t) != 8 || first > last)
        return no_zone_file_map;

    // Version 1 data first, with 32-bit times; then the version 2 header and
    // data, with 64-bit times; then the footer, "\n" TZ-string "\n", which
    // must end the file.  A directory, a pipe or a device fails one of the
    // reads, and the footer must end no further in than a zone file can.
    tzif_counts v1, v2;
    if (!read_header(fd, 0, &v1))
        return no_zone_file_map;
    const int64_t v2_header = header_size + data_size(v1, 4);
    if (v2_header > largest_zone_file || !read_header(fd, v2_header, &v2) || v2.leap != 0)
        return no_zone_file_map;
    const int64_t v2_data = v2_header + header_size;
    const int64_t footer_at = v2_data + data_size(v2, v2_time_size);
    if (footer_at > largest_zone_file)
        return no_zone_file_map;
    char footer[longest_footer + 3]; // "\n", the string, "\n", and one more to see the end
    if (!read_footer(fd, footer_at, footer, sizeof footer))
        return no_zone_file_map;

    // The transitions, read a batch at a time, which must be in order
    // (glibc's search assumes it); those in the interval are where the
    // offset can change.
    int count = 0;
    seconds_t previous = INT64_MIN; // no transition is earlier
    for (int64_t done = 0; done < v2.time;) {
        unsigned char times[times_per_read * v2_time_size];
        const int64_t batch = v2.time - done < times_per_read ? v2.time - done : times_per_read;
        const seconds_t before_batch = previous;
        if (!read_exactly(fd, times, batch * v2_time_size, v2_data + done * v2_time_size) ||
            !in_order(times, batch, &previous))
            return no_zone_file_map;
        count = collect_in_interval(times, batch, before_batch, first, last, instants, capacity, count);
        done += batch;
    }
    // At and after the last transition, the footer's rules.
    if (v2.time > 0 && last >= previous && !standard_time_only(footer + 1))
        return no_zone_file_map;
    return count;
}

int zone_file_change_instants(seconds_t first, seconds_t last, seconds_t* instants, int capacity)
{
#if defined(__GLIBC__)
    // A set-user-ID or otherwise secure process: glibc ignores TZDIR and
    // refuses some paths there, so draw no map.
    if (getauxval(AT_SECURE) != 0)
        return no_zone_file_map;
    char path[4096];
    if (!zone_file_path(path, sizeof path))
        return no_zone_file_map;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return no_zone_file_map;
    const int count = tzif_change_instants(fd, first, last, instants, capacity);
    close(fd);
    return count;
#else
    (void)first;
    (void)last;
    (void)instants;
    (void)capacity;
    return no_zone_file_map;
#endif
}

} // namespace posix_tz
