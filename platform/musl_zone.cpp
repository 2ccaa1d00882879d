// TZ as musl reads it (see musl_zone.h): musl's reading of its zone data,
// the functions of zone_reading_functions.h in namespace musl.
//
// musl 1.2.3 to 1.2.6 (src/time/__tz.c) reads TZ like this.  Unset means
// /etc/localtime, and "" means "UTC".  A value whose leading name (letters, or anything
// between '<' and '>') is followed by a sign or a digit, or is "UTC" or
// "GMT", is a rule string.  Any other value, a leading ':' dropped, names a
// file: as it is if it starts with '/' or '.', else under
// /usr/share/zoneinfo, /share/zoneinfo and /etc/zoneinfo in turn, if it has
// no '.' and at most NAME_MAX characters (TZDIR is not read).  In a secure
// process (AT_SECURE, musl's libc.secure) a name that starts with '/' or '.'
// is mapped only if it is "/etc/localtime"; the search path is kept.  Where no file
// is mapped, or the file does not start with "TZif" or is shorter than a
// header, the zone is the rule string "UTC".
//
// Of a file, musl reads the 64-bit block unless the version byte is '1'.
// It checks nothing else, and reads leap seconds never.  A type's name it
// does not read at all: localtime_r gives it as tm_zone, a pointer into
// the file at the type's offset, wherever that falls.  Its answer at an
// instant comes from a binary search of the table: type 0 in a file
// without transitions; from the last transition on, and in a file with one
// transition at every instant, the rules; before the first transition, the
// first standard-time type (or type 0); else the type of the transition
// found.  The rules are the footer (the text between the last two '\n' of
// a file ending in '\n'), or, without one, standard and daylight time from
// the first type of each, with no dates.
//
// A rule string, and a footer, is read as musl reads it by
// musl_tz_string.h.
#include "musl_zone.h"

// musl's program is static: its string functions cost no symbol lookup at
// start-up, as glibc's imports would (glibc_zone.cpp writes its own).
#include <string.h>

#include <fcntl.h>
#include <unistd.h>

#include "secure_process.h"

namespace posix_tz {
namespace musl {
namespace {

// musl's NAME_MAX: the longest zone name it looks up in its search path.
const size_t longest_zone_name = 255;
// musl's PATH_MAX + 1: a longer TZ is read as "UTC".
const size_t longest_tz = 4096 + 1;

const char utc[] = "UTC";

// musl's search path for a zone name, and its file for TZ unset.
const char* const zone_search_path[] = {"/usr/share/zoneinfo", "/share/zoneinfo", "/etc/zoneinfo"};
const char* const system_default_zone = "/etc/localtime";

// True if the name of `type` ends inside the file: at or before the last
// '\0' of the names, which run to the file's end.
bool name_inside(const tzif_table& file, int64_t last_nul, int64_t type)
{
    return file.types[tzif_type_size * type + 5] <= last_nul;
}

// Where musl's data block starts in the file, and the size of its times:
// the 64-bit block unless the version byte is '1'.  0 where musl's sizes
// pass the file's end.
int64_t block_start(const unsigned char* bytes, int64_t size, int* time_size)
{
    *time_size = 4;
    if (bytes[4] == '1')
        return tzif_header_size;
    // The counts of the version 1 header, each times its entries' size,
    // in 32-bit arithmetic as musl's zi_dotprod has them.
    const int sizes[6] = {1, 1, 8, 5, 6, 1};
    uint64_t skip = 0;
    for (int i = 0; i < 6; ++i)
        skip += static_cast<uint32_t>(tzif_be32(bytes + 20 + 4 * i) * static_cast<uint32_t>(sizes[i]));
    if (skip > static_cast<uint64_t>(size))
        return 0;
    *time_size = 8;
    return static_cast<int64_t>(skip) + 2 * tzif_header_size;
}

// The table of the file: false where musl would read outside the file (its
// counts past its end or wrapping, a type outside it).
// An abbreviation outside it musl never reads itself: it hands it out, as
// tm_zone, and the map goes on without it, but zone->abbreviations_readable
// stays false, as it does wherever the table cannot be told.
bool read_table(const unsigned char* bytes, int64_t size, zone_data* zone)
{
    int time_size = 4;
    const int64_t block_at = block_start(bytes, size, &time_size);
    if (block_at == 0 || block_at > size)
        return false;
    const unsigned char* counts = bytes + block_at - 12;
    tzif_counts c = {};
    c.time = tzif_be32(counts);
    c.type = tzif_be32(counts + 4);
    // musl's sizes are 32-bit: where they wrap, it reads elsewhere.
    if (c.time >= (int64_t(1) << 29) || c.type >= UINT32_MAX / tzif_type_size)
        return false;
    // The table's parts as offsets into the file, each inside it before
    // any pointer is formed: the types start after the times and their
    // type indexes, the names after the types the header counts.
    const int64_t types_at = block_at + c.time * (time_size + 1);
    if (types_at > size || c.type * tzif_type_size > size - types_at)
        return false;
    tzif_table& file = zone->file;
    file = tzif_table_at(bytes + block_at, c, time_size, reinterpret_cast<const char*>(bytes + size));
    // Every type musl may read inside the file.
    int64_t types_read = c.type > 0 ? c.type : 1;
    for (int64_t i = 0; i < c.time; ++i)
        types_read = file.type_indexes[i] >= types_read ? file.type_indexes[i] + 1 : types_read;
    if (tzif_type_size * types_read > size - types_at)
        return false;
    zone->types_read = types_read;
    // Every name musl may give: those of the types the header counts (or
    // of type 0), and those the transitions name.  The types between that
    // no transition names it never reads.
    const int64_t names_size = size - (types_at + c.type * tzif_type_size);
    int64_t last_nul = names_size - 1;
    while (last_nul >= 0 && file.names[last_nul] != '\0')
        --last_nul;
    bool outside = false;
    for (int64_t type = 0; type < (c.type > 0 ? c.type : 1); ++type)
        outside = outside || !name_inside(file, last_nul, type);
    for (int64_t i = 0; i < c.time; ++i)
        outside = outside || !name_inside(file, last_nul, file.type_indexes[i]);
    zone->abbreviations_readable = !outside;
    file.in_order = tzif_times_in_order(file);
    return true;
}

// Without a footer: standard and daylight time from the first type of
// each.  musl negates the standard offset as an unsigned and keeps it in a
// long, so that the seconds west of a positive one come out 2^32 more than
// they are.
void rules_from_types(zone_data* zone)
{
    const tzif_table& file = zone->file;
    tz_rules& rules = zone->rules;
    bool standard_found = false;
    for (int type = 0; type < file.type_count; ++type) {
        const uint32_t offset = tzif_be32(file.types + tzif_type_size * type);
        if (!tzif_is_dst(file, type) && !standard_found) {
            rules.standard_name = tzif_abbreviation(file, type);
            rules.standard_west = static_cast<long>(0u - offset);
            standard_found = true;
        }
        if (tzif_is_dst(file, type) && !rules.daylight) {
            rules.daylight_name = tzif_abbreviation(file, type);
            rules.daylight_west = static_cast<int>(0u - offset);
            rules.daylight = true;
        }
    }
    if (!standard_found)
        rules.standard_name = rules.daylight ? rules.daylight_name : abbreviation_text{utc, 3};
    if (!rules.daylight) {
        rules.daylight_name = rules.standard_name;
        rules.daylight_west = static_cast<int>(rules.standard_west);
    }
}

// The data block and the rules of the file, as musl's do_tzset reads them.
bool read_tzif(const unsigned char* bytes, int64_t size, zone_data* zone)
{
    if (!read_table(bytes, size, zone))
        return false;
    if (bytes[size - 1] == '\n') {
        int64_t start = size - 2;
        while (start >= 0 && bytes[start] != '\n')
            --start;
        if (start < 0)
            return false;
        const char* footer = reinterpret_cast<const char*>(bytes + start + 1);
        return read_tz_string(footer, size - (start + 1), &zone->rules);
    }
    rules_from_types(zone);
    return true;
}

// musl's scan_trans: the index of the transition its binary search ends
// on (0 where none is at or before the instant, in a table in order).
int64_t scan_trans(const tzif_table& file, seconds_t instant)
{
    // In a table in order, every way of searching finds the same index;
    // only out of order does musl's own way matter.
    if (file.in_order) {
        const int64_t after = tzif_first_time_after(file, instant);
        return after > 0 ? after - 1 : 0;
    }
    int64_t a = 0;
    for (int64_t n = file.time_count; n > 1;) {
        const int64_t m = a + n / 2;
        if (instant < tzif_time(file, m)) {
            n /= 2;
        } else {
            a = m;
            n -= n / 2;
        }
    }
    return a;
}

// The file's type at `instant`, as __secs_to_zone gives it: type 0
// without transitions, the first standard-time type before the first, the
// rules from the last on (everywhere with one), the type scan_trans finds
// between.
bool file_type_at(const zone_data& zone, seconds_t instant, zone_data_type* type)
{
    const tzif_table& file = zone.file;
    int type_index = 0;
    if (file.time_count > 0) {
        const int64_t a = scan_trans(file, instant);
        if (a == file.time_count - 1)
            return rule_type_at(zone.rules, instant, type);
        type_index = a == 0 && instant < tzif_time(file, 0) ? tzif_first_standard_type(file) : tzif_type_of(file, a);
    }
    *type = tzif_type(file, type_index);
    return true;
}

// Where the rules' answer can change in (first, last]: each rule year's
// two changes, and its first second and the one after, where musl's
// guess of the year may move.
bool add_rule_candidates(const tz_rules& rules, seconds_t first, seconds_t last, seconds_t* candidates, int capacity,
                         int* count)
{
    // Two rules of one local time type: it never changes.
    if (!rules.daylight ||
        same_type({-rules.standard_west, rules.standard_name}, {-rules.daylight_west, rules.daylight_name}))
        return true;
    const int64_t last_since_1900 = rule_year_since_1900(last);
    for (int64_t since_1900 = rule_year_since_1900(first); since_1900 <= last_since_1900 + 1; ++since_1900) {
        const seconds_t start = rule_year_start(since_1900);
        add_candidate(start, first, last, candidates, capacity, count);
        add_candidate(start + 1, first, last, candidates, capacity, count);
        seconds_t to_daylight, to_standard;
        if (since_1900 <= last_since_1900) {
            if (!rule_changes_in_year(rules, since_1900, &to_standard, &to_daylight))
                return false;
            add_candidate(to_daylight, first, last, candidates, capacity, count);
            add_candidate(to_standard, first, last, candidates, capacity, count);
        }
    }
    return true;
}

// The instants at which musl's answer from the file can change in
// (first, last]: its transitions there, and the rules' from the last on
// (at every instant, with one transition or in a table out of order).
bool add_file_candidates(const zone_data& zone, seconds_t first, seconds_t last, seconds_t* candidates, int capacity,
                         int* count)
{
    const tzif_table& file = zone.file;
    const int64_t n = file.time_count;
    if (n == 0)
        return true;
    tzif_add_transitions(file, first, last, candidates, capacity, count);
    const seconds_t final_transition = tzif_time(file, n - 1);
    if (!file.in_order || n == 1)
        return add_rule_candidates(zone.rules, first, last, candidates, capacity, count);
    if (last < final_transition)
        return true;
    const seconds_t from = first >= final_transition ? first : final_transition - 1;
    return add_rule_candidates(zone.rules, from, last, candidates, capacity, count);
}

// Opens `path` as musl's __map_file maps it: the size of a regular file
// with bytes in it, open at *fd; 0 where musl maps nothing (no such file,
// a directory, an empty file, or anything else mmap refuses).
int64_t map_file(const char* path, int* fd)
{
    *fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (*fd < 0)
        return 0;
    bool is_directory = false;
    const int64_t size = regular_file_size(*fd, &is_directory);
    if (size > 0)
        return size;
    close(*fd);
    *fd = -1;
    return 0;
}

// The value musl's do_tzset reads for TZ's value `tz` (null: unset), and
// its length into *length.
const char* tz_read(const char* tz, size_t* length)
{
    const char* s = tz != nullptr ? tz : system_default_zone;
    *length = *s != '\0' ? strlen(s) : 0;
    if (*length == 0 || *length > longest_tz) {
        *length = sizeof utc - 1;
        return utc;
    }
    return s;
}

// The file name musl looks up for the value `s` it reads (tz_read), of
// `length` characters, its leading ':' dropped; null where musl parses it
// as a rule string.
const char* zone_name_read(const char* s, size_t length)
{
    if (*s == ':')
        return s + 1;
    return reads_as_tz_string(s, static_cast<int64_t>(length) + 1) ? nullptr : s;
}

// Opens the file musl maps for the zone name `name` (zone_name_read): as
// it is if it starts with '/' or '.', else the first found under its
// search path.  Its size (above 0), open at *fd; 0 where it maps none.
int64_t map_named_file(const char* name, int* fd)
{
    *fd = -1;
    if (*name == '/' || *name == '.')
        return map_file(name, fd);
    if (strlen(name) > longest_zone_name || strchr(name, '.') != nullptr)
        return 0;
    for (const char* dir : zone_search_path) {
        char path[sizeof "/usr/share/zoneinfo/" + longest_zone_name];
        if (!join_path(path, sizeof path, dir, name))
            continue;
        const int64_t size = map_file(path, fd);
        if (size > 0)
            return size;
    }
    return 0;
}

// The rule string of `size` characters at `text`, with no file: what musl
// reads where it maps none; not followed where musl reads past it.  Its
// abbreviations are musl's own copies.
void use_tz_string(const char* text, int64_t size, zone_data* zone)
{
    zone->source = read_tz_string(text, size, &zone->rules) ? source_tz_rule_string : source_unfollowed;
    zone->abbreviations_readable = true;
}

// Reads the file at `fd`, of `file_size` bytes (above 0), as musl maps
// it, whole, and what do_tzset makes of it into *verdict: it rejects a
// file that does not start with "TZif", or is shorter than a header; it
// reads any other, and where it would read outside the file (or the file
// is over zone_file_read_limit, or shorter than its size) that cannot be
// told.  Fails where the layer's own read fails.
layer_failure read_mapped_file(int fd, int64_t file_size, zone_file_bytes* bytes, zone_data* zone,
                               tzif_verdict* verdict)
{
    *verdict = tzif_unknown;
    if (file_size > zone_file_read_limit)
        return layer_failure::none;
    int64_t size = 0;
    const layer_failure failure = read_file_bytes(fd, bytes, file_size, &size);
    // A file shorter than its size: changed while the layer read it.
    if (failure != layer_failure::none || size < file_size)
        return failure;
    if (size < tzif_header_size || memcmp(bytes->items, "TZif", 4) != 0)
        *verdict = tzif_rejected;
    else if (read_tzif(bytes->items, size, zone))
        *verdict = tzif_read;
    return layer_failure::none;
}

// Maps and reads the file musl maps for the zone name `name`
// (zone_name_read): what musl makes of it into *verdict (tzif_rejected
// where it maps none: it takes "UTC" then too).  Fails with the layer's own
// failure to read it.
layer_failure read_named_zone_file(const char* name, zone_file_bytes* bytes, zone_data* zone, tzif_verdict* verdict)
{
    *verdict = tzif_rejected;
    int fd;
    const int64_t file_size = map_named_file(name, &fd);
    if (file_size == 0)
        return layer_failure::none;
    const layer_failure failure = read_mapped_file(fd, file_size, bytes, zone, verdict);
    close(fd);
    return failure;
}

// The zone of a file musl mapped, by its verdict: "UTC" for a file it
// rejects (or none mapped); the file it reads (read_tzif); else not
// followed.
void use_mapped_file(tzif_verdict verdict, zone_data* zone)
{
    if (verdict == tzif_read)
        zone->source = source_zone_file;
    else if (verdict == tzif_rejected)
        use_tz_string(utc, sizeof utc, zone);
}

// True if musl refuses the file `name` (zone_name_read) in a secure
// process.
bool name_refused_in_secure_process(const char* name)
{
    return name != nullptr && (*name == '/' || *name == '.') && strcmp(name, system_default_zone) != 0;
}

} // namespace
} // namespace musl

bool musl::refuses_in_secure_process(const char* tz)
{
    size_t length;
    const char* s = tz_read(tz, &length);
    return name_refused_in_secure_process(zone_name_read(s, length));
}

layer_failure musl::load(const char* tz, seconds_t, zone_file_bytes* bytes, zone_data* zone)
{
    *zone = zone_data();
    // A file musl refuses in a secure process is not followed.  (Asked
    // only for such names, as glibc's reading asks.)
    size_t length;
    const char* s = tz_read(tz, &length);
    const char* name = zone_name_read(s, length);
    if (name_refused_in_secure_process(name) && process_is_secure()) {
        zone->abbreviations_readable = true; // musl maps no file: "UTC"
        return layer_failure::map_cannot_tell;
    }
    if (name == nullptr) {
        use_tz_string(s, static_cast<int64_t>(length) + 1, zone);
    } else {
        tzif_verdict verdict;
        const layer_failure failure = read_named_zone_file(name, bytes, zone, &verdict);
        if (failure != layer_failure::none)
            return failure;
        use_mapped_file(verdict, zone);
    }
    return zone->source != source_unfollowed ? layer_failure::none : layer_failure::map_cannot_tell;
}

layer_failure musl::load_from_file(int fd, zone_file_bytes* bytes, zone_data* zone)
{
    *zone = zone_data();
    // What __map_file does not map (not a regular file, or an empty one)
    // leaves the zone "UTC".
    bool is_directory = false;
    const int64_t file_size = regular_file_size(fd, &is_directory);
    if (file_size <= 0) {
        use_tz_string(utc, sizeof utc, zone);
    } else {
        tzif_verdict verdict;
        const layer_failure failure = read_mapped_file(fd, file_size, bytes, zone, &verdict);
        if (failure != layer_failure::none)
            return failure;
        use_mapped_file(verdict, zone);
    }
    return zone->source != source_unfollowed ? layer_failure::none : layer_failure::map_cannot_tell;
}

bool musl::abbreviations_readable(const zone_data& zone)
{
    return zone.abbreviations_readable;
}

bool musl::offset_range(const zone_data& zone, long* lowest, long* highest)
{
    if (zone.source == source_zone_file) {
        tzif_table read = zone.file;
        read.type_count = zone.types_read;
        tzif_widen_offsets(read, lowest, highest);
    }
    const long offsets[] = {-zone.rules.standard_west, -zone.rules.daylight_west};
    for (const long offset : offsets) {
        *lowest = offset < *lowest ? offset : *lowest;
        *highest = offset > *highest ? offset : *highest;
    }
    return true;
}

bool musl::type_at(const zone_data& zone, seconds_t instant, zone_data_type* type)
{
    if (zone.source == source_zone_file)
        return file_type_at(zone, instant, type);
    // A rule string.
    return rule_type_at(zone.rules, instant, type);
}

bool musl::types_around(const zone_data& zone, seconds_t instant, zone_data_type* before, zone_data_type* after)
{
    return (zone.source == source_zone_file && tzif_types_around_inside(zone.file, instant, before, after)) ||
           (type_at(zone, instant - 1, before) && type_at(zone, instant, after));
}

count_result musl::candidates(const zone_data& zone, seconds_t first, seconds_t last, seconds_t* found, int capacity)
{
    int count = 0;
    bool told = false;
    if (zone.source == source_zone_file)
        told = add_file_candidates(zone, first, last, found, capacity, &count);
    else // a rule string
        told = add_rule_candidates(zone.rules, first, last, found, capacity, &count);
    return told ? counted(count) : failed(layer_failure::map_cannot_tell);
}

seconds_t musl::data_changes_at(const zone_data&)
{
    return never;
}

bool musl::reads_tz_rule_string(const zone_data& zone)
{
    return zone.source == source_tz_rule_string;
}

long musl::leap_seconds(const zone_data&)
{
    return 0;
}

} // namespace posix_tz
