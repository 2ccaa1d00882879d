// TZ as glibc reads it (see glibc_zone.h), glibc 2.36 to 2.43: tzset_internal
// and __tzset_parse_tz in time/tzset.c, __tzfile_read and __tzfile_compute
// in time/tzfile.c; the functions of zone_reading_functions.h in namespace
// glibc.
//
// glibc finds its data like this: TZ unset means /etc/localtime, TZ ""
// means the file "Universal", a leading ':' is dropped, and a name not
// starting with '/' is looked up under TZDIR (or /usr/share/zoneinfo).  A
// file it rejects, or cannot open, makes it read TZ as a rule string
// instead; with TZ unset, or naming /etc/localtime, it then uses UTC.  A
// rule string that names a daylight time but gives no rules takes its
// changes from the file "posixrules" where it reads one with two types or
// more (not followed here: the year is then scanned).
//
// Of a file, it checks what is below, in its order: a file it rejects must
// be rejected here, and one it reads must be read here, byte for byte the
// same data.  It then uses, before the first transition and in a file
// without transitions, the first standard-time type; from the last
// transition on, the footer's rules (or the last type, without a footer);
// in between, the type its search finds.  That search is reproduced here
// step by step, since in a file whose times are out of order its answer
// depends on where it starts looking.
#include "glibc_zone.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <fcntl.h>
#include <unistd.h>

#include "secure_process.h"

namespace posix_tz {
namespace glibc {
namespace {

// glibc's default zone directory, and its file for TZ unset.
const char* const system_zone_directory = "/usr/share/zoneinfo";
const char* const system_default_zone = "/etc/localtime";
// glibc's UTC, where it finds no file for TZ unset: tzset_internal sets
// both rules to "UTC" at offset 0 without parsing, which is what this
// rule string parses to.
const char* const utc_rule_string = "UTC0";

// glibc's first guess in its search: half a Gregorian year, in seconds.
const seconds_t half_year_guess = 15778476;
// glibc searches linearly this many transitions from its guess.
const int64_t linear_search_span = 10;

// True if each of the `count` type indexes is below `type_count`.  Eight
// are tested at once, as the bytes of one word, where type_count is 1 to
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

// The header __tzfile_read uses: the first, or in a file past version 1 the
// one after the first block; its counts into *c and where its block starts
// into *block_at.
tzif_verdict read_headers(const unsigned char* bytes, int64_t size, tzif_counts* c, int* time_size, int64_t* block_at)
{
    unsigned char version = 0;
    int64_t at = 0;
    *time_size = 4;
    for (;;) {
        if (!tzif_read_header(bytes, size, at, c, &version))
            return tzif_rejected;
        // glibc reads a negative count as an enormous size; what it then
        // does is not worth following.
        if (tzif_any_negative(*c))
            return tzif_unknown;
        at += tzif_header_size;
        if (c->isstd > c->type || c->isut > c->type)
            return tzif_rejected;
        if (*time_size == 8 || version == '\0')
            break;
        // Any version but '\0': skip the 32-bit block for the 64-bit one.
        *time_size = 8;
        at += tzif_block_size(*c, 4);
    }
    *block_at = at;
    return tzif_read;
}

// True if __tzfile_read's reads of the block after the header come short: in a
// file past version 1 it measures what is left for the footer, which must
// hold "\n" and one more byte.
bool block_comes_short(const tzif_counts& c, int time_size, int64_t left)
{
    if (time_size == 4)
        return left < tzif_block_size(c, 4);
    const int64_t table = c.time * (time_size + 1) + c.type * tzif_type_size + c.chars;
    if (left < table)
        return true;
    left -= table;
    if (left < c.leap * (time_size + 4))
        return true;
    left -= c.leap * (time_size + 4);
    if (left < c.isstd)
        return true;
    left -= c.isstd;
    if (left == 0 || left - 1 < c.isut)
        return true;
    return left - c.isut - 1 == 0;
}

// The largest leap-second correction of the `count` records at `leaps`,
// in either direction.
long largest_leap_correction(const unsigned char* leaps, int64_t count, int time_size)
{
    long largest = 0;
    for (int64_t i = 0; i < count; ++i) {
        const long correction = static_cast<int32_t>(tzif_be32(leaps + i * (time_size + 4) + time_size));
        const long size_of_it = correction < 0 ? -correction : correction;
        largest = size_of_it > largest ? size_of_it : largest;
    }
    return largest;
}

// What __tzfile_read makes of a zone file of which the first `have` bytes are at
// `bytes`, and whose size fstat gives as `file_size`.  glibc reads a
// version 1 file as far as its header says, whatever the size (a file in
// /proc has size 0); in a file past version 1 it measures what follows the
// second header by the size, and takes what the block leaves as the
// footer.  The footer is ended in place, on the file's last byte, which
// glibc never reads.
tzif_verdict read_tzif(unsigned char* bytes, int64_t have, int64_t file_size, zone_data* zone)
{
    tzif_counts c;
    int time_size = 4;
    int64_t at = 0;
    const tzif_verdict headers = read_headers(bytes, have, &c, &time_size, &at);
    if (headers != tzif_read)
        return headers;
    const int64_t size = time_size == 4 ? have : file_size;
    if (block_comes_short(c, time_size, size - at))
        return tzif_rejected;
    // Its reads of the block must each come whole: the size can say more
    // than the file holds.
    const int64_t footer_at = at + tzif_block_size(c, time_size);
    if (footer_at > have)
        return tzif_rejected;
    tzif_table& file = zone->file;
    file = tzif_table_at(bytes + at, c, time_size, nullptr);
    // Without types, any transition's index is out of range.
    if (!type_indexes_valid(file.type_indexes, c.time, c.type))
        return tzif_rejected;
    // Without types or transitions glibc still reads the first type,
    // outside its table: what it then answers is not worth following.
    if (c.type == 0)
        return tzif_unknown;
    file.in_order = tzif_times_in_order(file);
    const unsigned char* types = file.types;
    for (int64_t i = 0; i < c.type; ++i) {
        const unsigned char* t = types + i * tzif_type_size;
        if (t[4] > 1 || t[5] > c.chars)
            return tzif_rejected;
    }
    const unsigned char* leaps = types + c.type * tzif_type_size + c.chars;
    zone->largest_leap_correction = largest_leap_correction(leaps, c.leap, time_size);

    // The footer: "\n" then the string, whose last byte glibc never reads
    // (it is meant to be the closing "\n"), up to a '\0'.  Before it, the
    // isstd and isut flags, which glibc reads for nothing the map needs.
    // Where the file holds less than its size says, glibc's read of the
    // string comes short, and it reads the file without one.
    unsigned char* footer = bytes + footer_at;
    if (time_size == 8 && have >= size - 1 && footer[0] == '\n') {
        bytes[size - 1] = '\0';
        if (footer[1] != '\0')
            zone->rule_string = reinterpret_cast<const char*>(footer + 1);
    }
    return tzif_read;
}

// How many of a zone file's first bytes __tzfile_read reads, as far as its first
// `have` bytes tell, in a file whose size fstat gives as `file_size`: the
// header; in a version 1 file, the block after it, whatever the size; in a
// file past version 1, the second header after the first block, then up to
// the size: the block that header counts, and the rest of the file, which
// glibc takes as the footer.  `have` where no more is wanted (a file glibc
// rejects, or one read far enough).
int64_t size_glibc_reads(const unsigned char* bytes, int64_t have, int64_t file_size)
{
    if (have < tzif_header_size)
        return tzif_header_size;
    tzif_counts c;
    unsigned char version = 0;
    if (!tzif_read_header(bytes, have, 0, &c, &version) || tzif_any_negative(c))
        return have;
    const int64_t after_first_block = tzif_header_size + tzif_block_size(c, 4);
    if (version == '\0')
        return after_first_block;
    const int64_t second_header = after_first_block + tzif_header_size;
    if (have < second_header)
        return second_header;
    return file_size;
}

// Reads the bytes __tzfile_read reads of the zone file at `fd`, as its
// headers say, and what it makes of them, into *verdict.  Fails where the
// layer's own read fails, or finds no memory: glibc's verdict is then not
// known.
layer_failure read_zone_file(int fd, zone_file_bytes* bytes, zone_data* zone, tzif_verdict* verdict)
{
    // fstat, as glibc's own: a file past version 1 is read by its size, and
    // what glibc read from anything but a regular file (a device, a pipe)
    // cannot be read again.
    bool is_directory = false;
    const int64_t file_size = regular_file_size(fd, &is_directory);
    *verdict = is_directory ? tzif_rejected : tzif_unknown; // a directory: glibc's read fails, TZ is a rule string
    if (file_size < 0)
        return layer_failure::none;
    // The whole file in one read where its size fits the bytes on hand: a
    // file past version 1 is read to its size, as glibc reads it, and of a
    // version 1 file only what its header says is looked at.
    int64_t have = 0;
    if (file_size > 0 && file_size <= bytes->capacity) {
        const layer_failure failure = read_file_bytes(fd, bytes, file_size, &have);
        if (failure != layer_failure::none)
            return failure;
    }
    for (;;) {
        const int64_t wanted = size_glibc_reads(bytes->items, have, file_size);
        if (wanted <= have)
            break;
        if (wanted > zone_file_read_limit)
            return layer_failure::none; // tzif_unknown: more than the layer reads
        const layer_failure failure = read_file_bytes(fd, bytes, wanted, &have);
        if (failure != layer_failure::none)
            return failure;
        if (have < wanted)
            break; // the file ended: glibc's read comes short too
    }
    *verdict = read_tzif(bytes->items, have, file_size, zone);
    return layer_failure::none;
}

// Opens the file __tzfile_read reads for `name`: as it is if absolute,
// else under TZDIR.  -1 if it cannot be opened.
int open_zone_file(const char* name)
{
    // Linux's PATH_MAX, its '\0' counted: a longer path fails glibc's own
    // open too.
    char path[4096];
    const char* dir = getenv("TZDIR");
    if (dir == nullptr || *dir == '\0')
        dir = system_zone_directory;
    // An absolute name: no directory, and the slash put back by the join.
    const bool joined =
        *name == '/' ? join_path(path, sizeof path, nullptr, name + 1) : join_path(path, sizeof path, dir, name);
    if (!joined)
        return -1;
    return open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// Opens and reads the zone file `name` as __tzfile_read does: what glibc
// makes of it into *verdict (tzif_rejected where it cannot be opened).
// Fails with the layer's own failure to read it.
layer_failure read_named_zone_file(const char* name, zone_file_bytes* bytes, zone_data* zone, tzif_verdict* verdict)
{
    *verdict = tzif_rejected;
    const int fd = *name != '\0' ? open_zone_file(name) : -1;
    if (fd < 0)
        return layer_failure::none;
    const layer_failure failure = read_zone_file(fd, bytes, zone, verdict);
    close(fd);
    return failure;
}

// strcmp and a prefix test, by hand: each function the program imports
// costs it a symbol lookup at start-up.
bool same_text(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

bool starts_with(const char* text, const char* start)
{
    while (*start != '\0' && *text == *start)
        ++text, ++start;
    return *start == '\0';
}

// The zone's rules, parsed from its string the first time they are asked
// for (a memo: no file is read).
const tz_rules& rules_of(const zone_data& zone)
{
    if (!zone.rules_parsed) {
        read_tz_string(zone.rule_string, &zone.rules);
        zone.rules_parsed = true;
    }
    return zone.rules;
}

// True if glibc (__tzfile_default, from __tzset_parse_tz) takes the
// changes of a rule string without rules from the zone data's "posixrules"
// file, read into `bytes`: where it reads one with two types or more (or
// one not followed).
bool takes_posixrules(zone_file_bytes* bytes)
{
    const int fd = open_zone_file("posixrules");
    if (fd < 0)
        return false;
    zone_data posixrules = zone_data();
    tzif_verdict verdict;
    const layer_failure failure = read_zone_file(fd, bytes, &posixrules, &verdict);
    close(fd);
    if (failure != layer_failure::none)
        return true; // unread here: not followed
    return verdict == tzif_unknown || (verdict == tzif_read && posixrules.file.type_count >= 2);
}

// A rule string.  Without rules, glibc takes the changes from the file
// "posixrules" where it reads one of two types or more, each moved by the
// difference between the string's offsets and the file's; that is not
// followed here, and the year is scanned.  Without that file, the string
// has the default rules.
void use_tz_string(const char* tz, zone_file_bytes* bytes, zone_data* zone)
{
    zone->rule_string = tz;
    zone->source = source_tz_rule_string;
    if (rules_of(*zone).wants_default_rules && takes_posixrules(bytes))
        zone->source = source_unfollowed;
}

// Past the last transition, __tzfile_compute converts an instant to a UTC
// date first (__offtime); past an int's years it cannot, and a file then
// keeps its last type.
bool utc_year_fits_tm(seconds_t instant)
{
    // 2^55 seconds, about 1.1 billion years, is well inside an int's years.
    const seconds_t surely_fits = seconds_t(1) << 55;
    if (instant > -surely_fits && instant < surely_fits)
        return true;
    const int64_t tm_year = utc_year(instant) - 1900;
    return tm_year >= INT_MIN && tm_year <= INT_MAX;
}

// __tzfile_compute's search for the transition in force at `instant`, with
// transition(0) <= instant < transition(n - 1): the index after it.
// Returns 0 where glibc would read outside its table, or where its
// arithmetic overflows.
int64_t tzfile_search(const tzif_table& file, seconds_t instant)
{
    const int64_t n = file.time_count;
    // In a table in order, every way of searching finds the same index;
    // only out of order does glibc's own way matter.
    if (file.in_order)
        return tzif_first_time_after(file, instant);
    int64_t low = 0;
    int64_t high = n - 1;
    seconds_t distance;
    if (__builtin_sub_overflow(tzif_time(file, n - 1), instant, &distance))
        return 0; // glibc's own arithmetic overflows: not followed
    const seconds_t guess = distance / half_year_guess;
    if (guess < n) {
        int64_t i = n - 1 - guess;
        if (instant < tzif_time(file, i)) {
            if (i < linear_search_span || instant >= tzif_time(file, i - linear_search_span)) {
                while (i > 0 && instant < tzif_time(file, i - 1))
                    --i;
                return i;
            }
            high = i - linear_search_span;
        } else {
            if (i + linear_search_span >= n || instant < tzif_time(file, i + linear_search_span)) {
                while (i < n && instant >= tzif_time(file, i))
                    ++i;
                return i < n ? i : 0;
            }
            low = i + linear_search_span;
        }
    }
    while (low + 1 < high) {
        const int64_t i = low + (high - low) / 2;
        if (instant < tzif_time(file, i))
            high = i;
        else
            low = i;
    }
    return high;
}

// The file's type at `instant`, as __tzfile_compute gives it: the first
// standard-time type before the first transition, the footer's rules (or
// the last type) from the last on, the type its search finds between.
bool file_type_at(const zone_data& zone, seconds_t instant, zone_data_type* type)
{
    const tzif_table& file = zone.file;
    const int64_t n = file.time_count;
    if (n == 0 || instant < tzif_time(file, 0)) {
        *type = tzif_type(file, tzif_first_standard_type(file));
        return true;
    }
    if (instant >= tzif_time(file, n - 1)) {
        if (zone.rule_string != nullptr && utc_year_fits_tm(instant))
            return !zone.footer_takes_posixrules && rule_type_at(rules_of(zone), instant, type);
        *type = tzif_type(file, tzif_type_of(file, n - 1));
        return true;
    }
    const int64_t after = tzfile_search(file, instant);
    if (after == 0)
        return false;
    *type = tzif_type(file, tzif_type_of(file, after - 1));
    return true;
}

// The instants at which the rules can change glibc's answer in
// (first, last]: each UTC year's two changes and its first second, where
// glibc takes up the next year's changes.  False where glibc's changes
// cannot be told.
bool add_rule_candidates(const tz_rules& rules, seconds_t first, seconds_t last, seconds_t* candidates, int capacity,
                         int* count)
{
    // Two rules of one local time type: it never changes.
    const tz_rule& standard = rules.rule[0];
    const tz_rule& daylight = rules.rule[1];
    if (same_type({standard.utc_offset, standard.name}, {daylight.utc_offset, daylight.name}))
        return true;
    for (int64_t year = utc_year(first); year <= utc_year(last); ++year) {
        seconds_t to_standard, to_daylight;
        if (!rule_changes_in_year(rules, year, &to_standard, &to_daylight))
            return false;
        add_candidate(days_from_civil(year, 1, 1) * seconds_per_day, first, last, candidates, capacity, count);
        add_candidate(to_standard, first, last, candidates, capacity, count);
        add_candidate(to_daylight, first, last, candidates, capacity, count);
    }
    return true;
}

// The instants at which glibc's answer from the file can change in
// (first, last]: its transitions there; in a file out of order, also
// where its search's first guess moves; and past the last transition the
// footer's.
bool add_file_candidates(const zone_data& zone, seconds_t first, seconds_t last, seconds_t* candidates, int capacity,
                         int* count)
{
    const tzif_table& file = zone.file;
    const int64_t n = file.time_count;
    if (n == 0)
        return true;
    tzif_add_transitions(file, first, last, candidates, capacity, count);
    const seconds_t final_transition = tzif_time(file, n - 1);
    if (!file.in_order) {
        // The guess is (final_transition - instant) / half_year_guess, which
        // moves where instant - 1 and instant give different quotients.
        seconds_t from, to;
        if (__builtin_sub_overflow(final_transition, last, &from) ||
            __builtin_sub_overflow(final_transition, first, &to))
            return false; // times no real file has, and glibc's own arithmetic overflows too
        for (seconds_t k = from > 0 ? from / half_year_guess : 0; k <= to / half_year_guess + 1; ++k)
            add_candidate(final_transition - k * half_year_guess + 1, first, last, candidates, capacity, count);
    }
    if (zone.rule_string != nullptr && last >= final_transition) {
        if (zone.footer_takes_posixrules)
            return false;
        const seconds_t from = first >= final_transition ? first : final_transition - 1;
        return add_rule_candidates(rules_of(zone), from, last, candidates, capacity, count);
    }
    return true;
}

// Where the file's footer, used past its last transition, names a daylight
// time without rules, asks now, of the zone data as it stands, whether
// glibc will take "posixrules" (glibc asks at its first conversion past
// the last transition, and that first conversion is at `first_asked`).
// True if the footer wants the default rules, whether glibc then takes
// "posixrules" or not.
bool ask_footer_defaults(seconds_t first_asked, zone_data* zone)
{
    // Without transitions glibc never reads past the table.  First asked
    // past the last, the footer's rules are wanted anyway: they are parsed
    // at once rather than scanned first.
    const tzif_table& file = zone->file;
    if (zone->rule_string == nullptr || file.time_count == 0)
        return false;
    if (first_asked < tzif_time(file, file.time_count - 1) && !tz_string_may_want_default_rules(zone->rule_string))
        return false;
    if (!rules_of(*zone).wants_default_rules)
        return false;
    zone->footer_wants_default_rules = true;
    zone_file_bytes posixrules_bytes;
    zone->footer_takes_posixrules = takes_posixrules(&posixrules_bytes);
    return true;
}

// A file glibc reads, first asked at `first_asked`: its footer is its rule
// string.  Where the footer has the default rules, glibc drops the file's
// table at its first conversion past the last transition and from then on
// answers by the footer at every instant: if that first conversion is the
// first of all, the zone is the footer alone; if it is still to come, the
// year has no record where the window reaches it.
void use_zone_file(seconds_t first_asked, zone_data* zone)
{
    zone->source = source_zone_file;
    zone->first_asked = first_asked;
    const tzif_table& file = zone->file;
    if (ask_footer_defaults(first_asked, zone) && !zone->footer_takes_posixrules &&
        first_asked >= tzif_time(file, file.time_count - 1) && utc_year_fits_tm(first_asked))
        zone->source = source_footer_alone;
}

// The last transition of a file with a footer, where glibc was first asked
// before it; else never.
seconds_t last_transition_after_first_asked(const zone_data& zone)
{
    const tzif_table& file = zone.file;
    if (zone.source != source_zone_file || zone.rule_string == nullptr || file.time_count == 0)
        return never;
    const seconds_t final_transition = tzif_time(file, file.time_count - 1);
    return zone.first_asked < final_transition ? final_transition : never;
}

// True if glibc, asked first before the file's last transition, drops its
// table at a question of a window that ends at `last`.
bool table_dropped_by(const zone_data& zone, seconds_t last)
{
    return last >= glibc::data_changes_at(zone) && !zone.footer_takes_posixrules;
}

// The name glibc's tzset_internal reads for TZ's value `tz`: TZ with a
// leading ':' dropped, "Universal" for TZ "", /etc/localtime for TZ unset.
const char* zone_name_read(const char* tz)
{
    if (tz != nullptr && *tz == '\0')
        return "Universal";
    if (tz != nullptr && *tz == ':')
        ++tz;
    return tz != nullptr ? tz : system_default_zone;
}

// True if __tzfile_read refuses the zone file `name` (TZ, its ':'
// dropped) in a secure process: an absolute name other than /etc/localtime
// and those that start with its zone directory, "/usr/share/zoneinfo"
// (compared as a prefix, as glibc compares it), or any name with "../".
bool name_refused_in_secure_process(const char* name)
{
    if (*name == '/' && !same_text(name, system_default_zone) && !starts_with(name, system_zone_directory))
        return true;
    for (const char* p = name; *p != '\0'; ++p)
        if (starts_with(p, "../"))
            return true;
    return false;
}

} // namespace
} // namespace glibc

bool glibc::refuses_in_secure_process(const char* tz)
{
    return name_refused_in_secure_process(zone_name_read(tz));
}

layer_failure glibc::load(const char* tz, seconds_t first_asked, zone_file_bytes* bytes, zone_data* zone)
{
    *zone = zone_data();
    const char* name = zone_name_read(tz);
    // A name glibc refuses in a secure process: there, it is not followed.
    // (Asked only for such names: the question costs a lazily bound
    // process a symbol lookup.)
    if (name_refused_in_secure_process(name) && process_is_secure())
        return layer_failure::map_cannot_tell;
    tzif_verdict verdict;
    const layer_failure failure = read_named_zone_file(name, bytes, zone, &verdict);
    if (failure != layer_failure::none)
        return failure;
    if (verdict == tzif_read)
        use_zone_file(first_asked, zone);
    else if (verdict == tzif_rejected && (*name == '\0' || same_text(name, system_default_zone)))
        use_tz_string(utc_rule_string, bytes, zone);
    else if (verdict == tzif_rejected)
        use_tz_string(name, bytes, zone);
    return zone->source != source_unfollowed ? layer_failure::none : layer_failure::map_cannot_tell;
}

layer_failure glibc::load_from_file(int fd, zone_file_bytes* bytes, zone_data* zone)
{
    *zone = zone_data();
    tzif_verdict verdict;
    const layer_failure failure = read_zone_file(fd, bytes, zone, &verdict);
    if (failure != layer_failure::none)
        return failure;
    if (verdict != tzif_read)
        return layer_failure::map_cannot_tell;
    // As first asked at instant 0, its table kept whenever first asked.
    zone->source = source_zone_file;
    ask_footer_defaults(0, zone);
    return layer_failure::none;
}

bool glibc::abbreviations_readable(const zone_data&)
{
    return true;
}

bool glibc::offset_range(const zone_data& zone, long* lowest, long* highest)
{
    // A rule string's offsets need not be read: glibc caps them at
    // 24:59:59 each way, and a daylight offset left out at the standard's
    // and an hour, within the window's least margin.
    if (zone.source == source_zone_file)
        tzif_widen_offsets(zone.file, lowest, highest);
    return true;
}

bool glibc::type_at(const zone_data& zone, seconds_t instant, zone_data_type* type)
{
    if (zone.source == source_zone_file)
        return file_type_at(zone, instant, type);
    // A rule string, or a footer alone.
    return rule_type_at(rules_of(zone), instant, type);
}

bool glibc::types_around(const zone_data& zone, seconds_t instant, zone_data_type* before, zone_data_type* after)
{
    return (zone.source == source_zone_file && tzif_types_around_inside(zone.file, instant, before, after)) ||
           (type_at(zone, instant - 1, before) && type_at(zone, instant, after));
}

count_result glibc::candidates(const zone_data& zone, seconds_t first, seconds_t last, seconds_t* found, int capacity)
{
    int count = 0;
    bool told = false;
    if (zone.source == source_zone_file && table_dropped_by(zone, last))
        return failed(layer_failure::c_library_data_changes);
    else if (zone.source == source_zone_file)
        told = add_file_candidates(zone, first, last, found, capacity, &count);
    else // a rule string, or a footer alone
        told = add_rule_candidates(rules_of(zone), first, last, found, capacity, &count);
    return told ? counted(count) : failed(layer_failure::map_cannot_tell);
}

seconds_t glibc::data_changes_at(const zone_data& zone)
{
    return zone.footer_wants_default_rules ? last_transition_after_first_asked(zone) : never;
}

bool glibc::reads_tz_rule_string(const zone_data& zone)
{
    // A string without rules takes its changes from "posixrules", or not,
    // as the zone data stood when glibc asked: a file after all.
    return zone.source == source_tz_rule_string && !rules_of(zone).wants_default_rules;
}

long glibc::leap_seconds(const zone_data& zone)
{
    return zone.largest_leap_correction;
}

} // namespace posix_tz
