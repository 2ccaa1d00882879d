// The map of the C library's local time (see zone_map.h): glibc's here;
// on Linux with another C library, musl's, as musl_zone.cpp reads TZ.
//
// glibc (time/tzset.c, time/tzfile.c) finds its data like this: TZ unset
// means /etc/localtime, TZ "" means the file "Universal", a leading ':' is
// dropped, and a name not starting with '/' is looked up under TZDIR (or
// /usr/share/zoneinfo).  A file it rejects, or cannot open, makes it read
// TZ as a rule string instead; with TZ unset, or naming /etc/localtime,
// it then uses UTC.  A rule string that names a daylight time but gives
// no rules takes its changes from the file "posixrules" where there is one
// (not followed here: the year is then scanned).
//
// In a zone file glibc uses, before the first transition and in a file
// without transitions, the first standard-time type; from the last
// transition on, the footer's rules (or the last type, without a footer);
// in between, the type its search finds.  That search is reproduced here
// step by step, since in a file whose times are out of order its answer
// depends on where it starts looking.
#include "zone_map.h"

#include "change_candidates.h"

#include <limits.h>
#include <stdlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__) || defined(__linux__)
#include <sys/auxv.h>
#endif

namespace posix_tz {

namespace {

// glibc's first guess in its search: half a Gregorian year, in seconds.
const seconds_t half_year_guess = 15778476;
// glibc searches linearly this many transitions from its guess.
const int64_t linear_search_span = 10;

// The most of a zone file the layer reads: far above any real one (the
// largest of tzdata's are under 4 KiB) and the tests' crafted ones (72 KiB),
// small enough to hold in memory.  A file whose headers ask glibc to read
// more is not followed: its year is scanned.
const int64_t largest_zone_file = 1 << 20;

// Room for the candidate instants of a window on the stack; more go on
// the heap.
const int candidates_on_stack = 64;

int64_t utc_year(seconds_t instant)
{
    return civil_from_days(floor_div(instant, seconds_per_day)).year;
}

// glibc converts an instant to a UTC date first; past an int's years it
// cannot, and a file then keeps its last type.
bool utc_year_fits_tm(seconds_t instant)
{
    // 2^55 seconds, about 1.1 billion years, is well inside an int's years.
    const seconds_t surely_fits = seconds_t(1) << 55;
    if (instant > -surely_fits && instant < surely_fits)
        return true;
    const int64_t tm_year = utc_year(instant) - 1900;
    return tm_year >= INT_MIN && tm_year <= INT_MAX;
}

// The first transition after `instant`, in a file in order: there, any
// search finds what glibc's finds.
int64_t first_after(const tzif_data& file, seconds_t instant)
{
    return tzif_first_time_after(file.times, file.time_size, file.time_count, instant);
}

// glibc's search for the transition in force at `instant`, with
// transition(0) <= instant < transition(n - 1): the index after it.
// Returns 0 where glibc would read outside its table.
int64_t glibc_search(const zone_map& map, seconds_t instant)
{
    const int64_t n = map.file.time_count;
    if (map.sorted)
        return first_after(map.file, instant);
    int64_t low = 0;
    int64_t high = n - 1;
    seconds_t distance;
    if (__builtin_sub_overflow(tzif_time(map.file, n - 1), instant, &distance))
        return 0; // glibc's own arithmetic overflows: not followed
    const seconds_t guess = distance / half_year_guess;
    if (guess < n) {
        int64_t i = n - 1 - guess;
        if (instant < tzif_time(map.file, i)) {
            if (i < linear_search_span || instant >= tzif_time(map.file, i - linear_search_span)) {
                while (i > 0 && instant < tzif_time(map.file, i - 1))
                    --i;
                return i;
            }
            high = i - linear_search_span;
        } else {
            if (i + linear_search_span >= n || instant < tzif_time(map.file, i + linear_search_span)) {
                while (i < n && instant >= tzif_time(map.file, i))
                    ++i;
                return i < n ? i : 0;
            }
            low = i + linear_search_span;
        }
    }
    while (low + 1 < high) {
        const int64_t i = low + (high - low) / 2;
        if (instant < tzif_time(map.file, i))
            high = i;
        else
            low = i;
    }
    return high;
}

// The map's rules, read from its string the first time they are asked for.
const tz_rules& rules_of(const zone_map& map)
{
    if (!map.rules_read) {
        read_tz_string(map.rule_string, &map.rules);
        map.rules_read = true;
    }
    return map.rules;
}

bool c_library_takes_posixrules();

// True if the file's footer can be followed.  One naming a daylight time
// without rules makes glibc look for "posixrules" in the middle of its
// first conversion past the last transition.  Where it reads that file, it
// takes its data from then on, which is not followed.  Where it does not,
// the footer has the default rules, and glibc drops the file's table:
// from then on it gives the footer's answer at every instant, before the
// last transition too (the C library's answers then disagree with the map
// there, and the year is scanned).
bool footer_followed(const zone_map& map)
{
    if (!rules_of(map).wants_default_rules)
        return true;
    if (!map.posixrules_asked) {
        map.posixrules_taken = c_library_takes_posixrules();
        map.posixrules_asked = true;
    }
    return !map.posixrules_taken;
}

bool rules_type_at(const tz_rules& rules, seconds_t instant, map_type* type)
{
    const int rule = rule_in_force(rules, instant);
    if (rule < 0)
        return false;
    *type = {rules.rule[rule].utc_offset, rules.rule[rule].name, rules.rule[rule].name_length};
    return true;
}

map_type file_type(const tzif_data& file, int type)
{
    const char* name = tzif_abbreviation(file, type);
    int length = 0;
    while (name + length < file.names + file.name_bytes && name[length] != '\0')
        ++length;
    return {tzif_offset(file, type), name, length};
}

bool file_type_at(const zone_map& map, seconds_t instant, map_type* type)
{
    const int64_t n = map.file.time_count;
    if (n == 0 || instant < tzif_time(map.file, 0)) {
        *type = file_type(map.file, tzif_first_standard_type(map.file));
        return true;
    }
    if (instant >= tzif_time(map.file, n - 1)) {
        if (map.rule_string != nullptr && utc_year_fits_tm(instant))
            return footer_followed(map) && rules_type_at(rules_of(map), instant, type);
        *type = file_type(map.file, tzif_type_of(map.file, n - 1));
        return true;
    }
    const int64_t after = glibc_search(map, instant);
    if (after == 0)
        return false;
    *type = file_type(map.file, tzif_type_of(map.file, after - 1));
    return true;
}

bool same_type(const map_type& a, const map_type& b)
{
    if (a.utc_offset != b.utc_offset || a.name_length != b.name_length)
        return false;
    for (int i = 0; i < a.name_length; ++i)
        if (a.name[i] != b.name[i])
            return false;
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
    if (same_type({standard.utc_offset, standard.name, standard.name_length},
                  {daylight.utc_offset, daylight.name, daylight.name_length}))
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
bool add_file_candidates(const zone_map& map, seconds_t first, seconds_t last, seconds_t* candidates, int capacity,
                         int* count)
{
    const int64_t n = map.file.time_count;
    if (n == 0)
        return true;
    int64_t i = map.sorted ? first_after(map.file, first) : 0;
    for (; i < n; ++i) {
        const seconds_t at = tzif_time(map.file, i);
        if (map.sorted && at > last)
            break;
        add_candidate(at, first, last, candidates, capacity, count);
    }
    const seconds_t final_transition = tzif_time(map.file, n - 1);
    if (!map.sorted) {
        // The guess is (final_transition - instant) / half_year_guess, which
        // moves where instant - 1 and instant give different quotients.
        seconds_t from, to;
        if (__builtin_sub_overflow(final_transition, last, &from) ||
            __builtin_sub_overflow(final_transition, first, &to))
            return false; // times no real file has, and glibc's own arithmetic overflows too
        for (seconds_t k = from > 0 ? from / half_year_guess : 0; k <= to / half_year_guess + 1; ++k)
            add_candidate(final_transition - k * half_year_guess + 1, first, last, candidates, capacity, count);
    }
    if (map.rule_string != nullptr && last >= final_transition) {
        if (!footer_followed(map))
            return false;
        const seconds_t from = first > final_transition ? first : final_transition - 1;
        return add_rule_candidates(rules_of(map), from, last, candidates, capacity, count);
    }
    return true;
}

// Every candidate in (first, last], unordered; returns how many, or -1.
int candidates_in(const zone_map& map, seconds_t first, seconds_t last, seconds_t* candidates, int capacity)
{
    int count = 0;
    bool known = true;
    if (map.kind == map_rules)
        known = add_rule_candidates(rules_of(map), first, last, candidates, capacity, &count);
    else if (map.kind == map_zone_file)
        known = add_file_candidates(map, first, last, candidates, capacity, &count);
#if !defined(__GLIBC__)
    else if (map.kind == map_musl)
        return musl_candidates(map.musl, first, last, candidates, capacity);
#endif
    return known ? count : -1;
}

// Moves the larger children of the heap at `instants` (of `count`) above
// element `at`.
void sift_down(seconds_t* instants, int count, int at)
{
    for (int child = 2 * at + 1; child < count; at = child, child = 2 * at + 1) {
        if (child + 1 < count && instants[child + 1] > instants[child])
            ++child;
        if (instants[at] >= instants[child])
            return;
        const seconds_t larger = instants[child];
        instants[child] = instants[at];
        instants[at] = larger;
    }
}

// Sorts `count` instants in place (heapsort: no library, however many a
// crafted file gives).
void sort_instants(seconds_t* instants, int count)
{
    for (int at = count / 2 - 1; at >= 0; --at)
        sift_down(instants, count, at);
    for (int end = count - 1; end > 0; --end) {
        const seconds_t largest = instants[0];
        instants[0] = instants[end];
        instants[end] = largest;
        sift_down(instants, end, 0);
    }
}

// The map's local time types at the second before `instant` and at it.
// Inside the table of a file in order, one search finds both.
bool types_around(const zone_map& map, seconds_t instant, map_type* before, map_type* after)
{
    const int64_t n = map.file.time_count;
    if (map.kind != map_zone_file || !map.sorted || n == 0 || instant - 1 < tzif_time(map.file, 0) ||
        instant >= tzif_time(map.file, n - 1))
        return map_type_at(map, instant - 1, before) && map_type_at(map, instant, after);
    // The first transition after instant - 1, and the first after instant.
    const int64_t low = first_after(map.file, instant - 1);
    int64_t after_instant = low;
    while (after_instant < n && tzif_time(map.file, after_instant) <= instant)
        ++after_instant;
    *before = file_type(map.file, tzif_type_of(map.file, low - 1));
    *after = file_type(map.file, tzif_type_of(map.file, after_instant - 1));
    return true;
}

// The candidates at which the map's local time type changes, in order,
// with the offset after each.
int changes_among(const zone_map& map, seconds_t* candidates, int count, seconds_t* instants, long* offsets,
                  int capacity)
{
    sort_instants(candidates, count);
    int changes = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && candidates[i] == candidates[i - 1])
            continue;
        map_type before, after;
        if (!types_around(map, candidates[i], &before, &after))
            return -1;
        if (!same_type(before, after)) {
            if (changes < capacity) {
                instants[changes] = candidates[i];
                if (offsets != nullptr)
                    offsets[changes] = after.utc_offset;
            }
            ++changes;
        }
    }
    return changes;
}

// Makes room in the map for `size` bytes, keeping those in it; false if
// there is no memory for them.
bool reserve(zone_map* map, int64_t size)
{
    if (size <= map->capacity)
        return true;
    unsigned char* larger = static_cast<unsigned char*>(malloc(static_cast<size_t>(size)));
    if (larger == nullptr)
        return false;
    for (int64_t i = 0; i < map->capacity; ++i)
        larger[i] = map->bytes[i];
    if (map->bytes != map->room)
        free(map->bytes);
    map->bytes = larger;
    map->capacity = size;
    return true;
}

// Reads the file's bytes from `have` up to `wanted` into the map; returns
// how many of its first bytes the map then holds (fewer where the file
// ends sooner), or -1 if it cannot be read.
int64_t read_up_to(int fd, zone_map* map, int64_t have, int64_t wanted)
{
    if (!reserve(map, wanted))
        return -1;
    while (have < wanted) {
        const ssize_t got = pread(fd, map->bytes + have, static_cast<size_t>(wanted - have), have);
        if (got < 0)
            return -1;
        if (got == 0)
            break; // the file is shorter than it was
        have += got;
    }
    return have;
}

// The size of the regular file at `fd`: -1 if it is not one, or cannot be
// asked.  What the C library read from anything else (a device, a pipe)
// cannot be read again.
int64_t regular_file_size(int fd, bool* is_directory)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    *is_directory = S_ISDIR(st.st_mode);
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

// Reads the bytes glibc reads of the zone file at `fd`, as its headers
// say, and what glibc makes of them.
tzif_verdict read_zone_file(int fd, zone_map* map)
{
    bool is_directory = false;
    const int64_t file_size = regular_file_size(fd, &is_directory);
    if (is_directory)
        return tzif_rejected; // glibc's read fails: TZ is a rule string
    if (file_size < 0)
        return tzif_unknown;
    int64_t have = 0;
    for (;;) {
        const int64_t wanted = tzif_size_glibc_reads(map->bytes, have, file_size);
        if (wanted <= have)
            break;
        if (wanted > largest_zone_file)
            return tzif_unknown;
        const int64_t got = read_up_to(fd, map, have, wanted);
        if (got < 0)
            return tzif_rejected; // glibc's reads fail alike
        const bool file_ended = got < wanted;
        have = got;
        if (file_ended)
            break;
    }
    return read_tzif(map->bytes, have, &map->file);
}

// The map of a file glibc reads.
void use_zone_file(zone_map* map)
{
    map->kind = map_zone_file;
    map->sorted = map->file.in_order;
    map->rule_string = map->file.footer;
}

#if defined(__GLIBC__)

// glibc's default zone directory, and its file for TZ unset.
const char* const system_zone_directory = "/usr/share/zoneinfo";
const char* const system_default_zone = "/etc/localtime";

// Joins `dir`, a slash and `name` into `path` of `size` bytes; false if
// they do not fit.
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

// Opens the file glibc reads for `name`: as it is if absolute, else under
// TZDIR.  -1 if it cannot be opened.
int open_zone_file(const char* name)
{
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

tzif_verdict read_named_zone_file(const char* name, zone_map* map)
{
    const int fd = *name != '\0' ? open_zone_file(name) : -1;
    if (fd < 0)
        return tzif_rejected;
    const tzif_verdict verdict = read_zone_file(fd, map);
    close(fd);
    return verdict;
}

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

// True if glibc takes the changes of a rule string without rules from the
// zone data's "posixrules" file, read into `scratch`: where it reads one
// with two types or more (or one not followed).
bool glibc_takes_posixrules(zone_map* scratch)
{
    const tzif_verdict verdict = read_named_zone_file("posixrules", scratch);
    return verdict == tzif_unknown || (verdict == tzif_read && scratch->file.type_count >= 2);
}

// A rule string.  Without rules, glibc takes the changes from the file
// "posixrules" where it reads one, each moved by the difference between
// the string's offsets and the file's; that is not followed here, and the
// year is scanned.  Without that file, the string has the default rules.
void use_rule_string(const char* tz, zone_map* map)
{
    map->rule_string = tz;
    map->kind = map_rules;
    if (rules_of(*map).wants_default_rules && glibc_takes_posixrules(map))
        map->kind = map_none;
}

#elif defined(__linux__)

// The map of what musl reads for TZ: a file, or a rule string.
void load_musl_map(zone_map* map)
{
    int fd = -1;
    const char* rule_string = nullptr;
    if (find_musl_zone(getenv("TZ"), &fd, &rule_string) == musl_source_file) {
        // musl maps the whole file.
        bool is_directory = false;
        const int64_t file_size = regular_file_size(fd, &is_directory);
        const int64_t size = file_size > 0 && file_size <= largest_zone_file ? read_up_to(fd, map, 0, file_size) : -1;
        close(fd);
        if (size <= 0)
            return;
        if (read_musl_zone(map->bytes, size, nullptr, &map->musl))
            map->kind = map_musl;
    } else if (read_musl_zone(nullptr, 0, rule_string, &map->musl)) {
        map->kind = map_musl;
    }
}

#endif

// An empty map, its room for the file left as it is.
void clear_zone_map(zone_map* map)
{
    map->kind = map_none;
    map->file = tzif_data();
    map->sorted = false;
    map->rule_string = nullptr;
    map->rules_read = false;
    map->posixrules_asked = false;
    map->bytes = map->room;
    map->capacity = sizeof map->room;
}

bool c_library_takes_posixrules()
{
#if defined(__GLIBC__)
    zone_map scratch;
    clear_zone_map(&scratch);
    const bool taken = glibc_takes_posixrules(&scratch);
    release_zone_map(&scratch);
    return taken;
#else
    return true; // a file's footer without rules, under another C library: not followed
#endif
}

} // namespace

#if defined(__GLIBC__)

bool refused_in_secure_process(const char* name)
{
    if (*name == '/' && !same_text(name, system_default_zone) && !starts_with(name, system_zone_directory))
        return true;
    for (const char* p = name; *p != '\0'; ++p)
        if (starts_with(p, "../"))
            return true;
    return false;
}

#endif

void load_zone_map(zone_map* map)
{
    clear_zone_map(map);
#if defined(__GLIBC__)
    const char* tz = getenv("TZ");
    if (tz != nullptr && *tz == '\0')
        tz = "Universal";
    if (tz != nullptr && *tz == ':')
        ++tz;
    const char* name = tz != nullptr ? tz : system_default_zone;
    // A name glibc refuses in a set-user-ID or otherwise secure process:
    // there, draw no map.  (Asked only for such names: the question costs
    // a lazily bound process a symbol lookup.)
    if (refused_in_secure_process(name) && getauxval(AT_SECURE) != 0)
        return;
    const tzif_verdict verdict = read_named_zone_file(name, map);
    if (verdict == tzif_read)
        use_zone_file(map);
    else if (verdict == tzif_rejected && (*name == '\0' || same_text(name, system_default_zone)))
        map->kind = map_utc;
    else if (verdict == tzif_rejected)
        use_rule_string(name, map);
#elif defined(__linux__)
    // Not glibc on Linux: musl.  A secure process: musl refuses some paths
    // there; draw no map.
    if (getauxval(AT_SECURE) == 0)
        load_musl_map(map);
#endif
}

void load_zone_map_from_file(int fd, zone_map* map)
{
    clear_zone_map(map);
    if (read_zone_file(fd, map) == tzif_read)
        use_zone_file(map);
}

void release_zone_map(zone_map* map)
{
    if (map->bytes != map->room)
        free(map->bytes);
    map->bytes = map->room;
    map->capacity = sizeof map->room;
    map->kind = map_none;
}

bool map_type_at(const zone_map& map, seconds_t instant, map_type* type)
{
    switch (map.kind) {
    case map_utc:
        *type = {0, "UTC", 3};
        return true;
    case map_rules:
        return rules_type_at(rules_of(map), instant, type);
    case map_zone_file:
        return file_type_at(map, instant, type);
#if !defined(__GLIBC__)
    case map_musl: {
        musl_name name;
        if (!musl_type_at(map.musl, instant, &type->utc_offset, &name))
            return false;
        type->name = name.text;
        type->name_length = name.length;
        return true;
    }
#endif
    default:
        return false;
    }
}

int map_change_at(const zone_map& map, seconds_t instant, long before, long after)
{
    map_type type_before, type_after;
    if (!types_around(map, instant, &type_before, &type_after))
        return -1;
    return type_before.utc_offset == before && type_after.utc_offset == after ? 1 : 0;
}

int map_changes(const zone_map& map, seconds_t first, seconds_t last, seconds_t* instants, long* offsets, int capacity)
{
    if (map.kind == map_none)
        return -1;
    seconds_t on_stack[candidates_on_stack];
    seconds_t* candidates = on_stack;
    int count = candidates_in(map, first, last, candidates, candidates_on_stack);
    if (count > candidates_on_stack) {
        candidates = static_cast<seconds_t*>(malloc(sizeof(seconds_t) * static_cast<size_t>(count)));
        const int room = count;
        count = candidates != nullptr ? candidates_in(map, first, last, candidates, room) : -1;
    }
    const int changes = count < 0 ? -1 : changes_among(map, candidates, count, instants, offsets, capacity);
    if (candidates != on_stack)
        free(candidates);
    return changes;
}

} // namespace posix_tz
