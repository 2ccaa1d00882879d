// Proves from a zone file that a year has no change of UTC offset.
//
// glibc reads a TZif file of version 2 or later like this (tzfile.c): before
// the first transition and in a file without transitions, the first
// standard-time type; between transitions, the type of the last one; at and
// after the last transition, the file's footer, a POSIX TZ string.  So an
// interval that lies at or after the last transition, in a file whose footer
// has no daylight part, has one offset throughout, and so does all time in
// a file without transitions (checked on Debian 12's glibc 2.36, whose
// answer ignores the footer there).
//
// Only the header, the time of the last transition and the footer are
// read, with a few small reads.  Anything unexpected means "not proved".
// The proof is only taken for glibc, whose way of finding the file it
// mirrors: other C libraries find files differently (musl ignores TZDIR and
// reads "EST5EDT" as a rule string) and always scan.
#include "zone_file_proof.h"

#include <stdlib.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <sys/auxv.h>
#endif

namespace posix_tz {

namespace {

// Larger than any real zone file (the largest with leap seconds are under
// 4 KiB); a larger file is not a zone file this proof trusts.
const int64_t largest_zone_file = 64 * 1024;

// The longest footer read: real ones are under 64 bytes.
const int longest_footer = 127;

// A TZif header: magic, version, 15 reserved bytes, then six 32-bit
// big-endian counts (RFC 8536, section 3.1).
const int header_size = 44;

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
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u = (u << 8) | p[i];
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
    if (!read_exactly(fd, h, header_size, at) || h[0] != 'T' || h[1] != 'Z' || h[2] != 'i' || h[3] != 'f' || h[4] < '2')
        return false;
    *c = {read_be32(h + 20), read_be32(h + 24), read_be32(h + 28),
          read_be32(h + 32), read_be32(h + 36), read_be32(h + 40)};
    return c->isut >= 0 && c->isstd >= 0 && c->leap >= 0 && c->time >= 0 && c->type >= 0 && c->chars >= 0;
}

// The size of a data block whose times are `time_size` bytes long.
int64_t data_size(const tzif_counts& c, int64_t time_size)
{
    return c.time * (time_size + 1) + c.type * 6 + c.chars + c.leap * (time_size + 4) + c.isstd + c.isut;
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

#if defined(__GLIBC__)

// True if a TZ value reads as a rule string (a name, then an offset): the C
// library would use it as rules, not as a file name.
bool looks_like_rule_string(const char* tz)
{
    const char* p = skip_name(tz);
    return p != nullptr && (*p == '+' || *p == '-' || (*p >= '0' && *p <= '9'));
}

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
// none or this proof does not follow it there.
bool zone_file_path(char* path, size_t size)
{
    const char* tz = getenv("TZ");
    if (tz == nullptr)
        tz = "/etc/localtime";
    if (*tz == ':')
        ++tz;
    if (*tz == '\0' || looks_like_rule_string(tz))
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

bool tzif_proves_no_change(int fd, seconds_t first, seconds_t last)
{
    // With a 32-bit time_t glibc reads the version 1 data and no footer.
    if (sizeof(time_t) != 8)
        return false;

    // Version 1 data first, with 32-bit times; then the version 2 header and
    // data, with 64-bit times; then the footer, "\n" TZ-string "\n", which
    // must end the file.  A directory, a pipe or a device fails one of the
    // reads, and the footer must end no further in than a zone file can.
    tzif_counts v1, v2;
    if (!read_header(fd, 0, &v1))
        return false;
    const int64_t v2_header = header_size + data_size(v1, 4);
    if (v2_header > largest_zone_file || !read_header(fd, v2_header, &v2) || v2.leap != 0)
        return false;
    const int64_t v2_data = v2_header + header_size;
    const int64_t footer_at = v2_data + data_size(v2, 8);
    if (footer_at > largest_zone_file)
        return false;

    char footer[longest_footer + 3]; // "\n", the string, "\n", and one more to see the end
    const ssize_t footer_size = pread(fd, footer, sizeof footer, static_cast<off_t>(footer_at));
    if (footer_size < 2 || footer_size == static_cast<ssize_t>(sizeof footer) || footer[0] != '\n' ||
        footer[footer_size - 1] != '\n')
        return false;
    footer[footer_size - 1] = '\0';
    for (ssize_t i = 1; i < footer_size - 1; ++i)
        if (footer[i] == '\n')
            return false;

    if (v2.time == 0)
        return true;
    unsigned char last_transition[8];
    if (!read_exactly(fd, last_transition, 8, v2_data + (v2.time - 1) * 8))
        return false;
    return read_be64(last_transition) <= first && first <= last && standard_time_only(footer + 1);
}

bool zone_file_proves_no_change(seconds_t first, seconds_t last)
{
#if defined(__GLIBC__)
    // glibc's own reading of the zone, from the localtime_r that the caller
    // made first: `daylight` is nonzero when the rules it uses past the last
    // transition (the footer) have a daylight part, and then no proof can
    // hold.  Most zones with daylight time stop here, before any reading.
    if (daylight != 0)
        return false;
    // A set-user-ID or otherwise secure process: glibc ignores TZDIR and
    // refuses some paths there, so prove nothing.
    if (getauxval(AT_SECURE) != 0)
        return false;
    char path[4096];
    if (!zone_file_path(path, sizeof path))
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool proved = tzif_proves_no_change(fd, first, last);
    close(fd);
    return proved;
#else
    (void)first;
    (void)last;
    return false;
#endif
}

} // namespace posix_tz
