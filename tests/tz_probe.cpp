// The host layer, for the Python tests.
//
//   tz_probe [--scan-only]
//       reads lines "INSTANT TZ" from standard input (TZ "-" for unset) and
//       prints for each the layer's record at that instant under that TZ:
//         status Bias StandardBias DaylightBias
//         DaylightDate's 8 members, StandardDate's 8 members (record order)
//         StandardName DaylightName
//       With --scan-only, the record always comes from scanning the year,
//       never at the zone file's instants of change alone.
//   tz_probe --compare-with-scan INSTANT...
//       under the TZ in its environment: exits 1, printing both records, if
//       the record and the scanned record differ at any of the instants.
//   tz_probe --change-instants FIRST LAST < FILE
//       prints the instants in [FIRST, LAST] at which, by the TZif file, the
//       offset can change, on one line ("" for none), or "no map" if the
//       file cannot bound them.
//   tz_probe --c-library-offset
//       reads lines "INSTANT TZ" as above and prints for each the C
//       library's own UTC offset at that instant (localtime_r's tm_gmtoff),
//       without the layer, or "none" where localtime_r fails.
//   tz_probe --c-library-name
//       the same, printing the C library's own name at each instant
//       (localtime_r's tm_zone), "-" if it is empty, a character outside
//       ASCII's printable ones as '?'.
//   tz_probe --refused-in-secure-process TZ...
//       prints for each TZ value ("-" for unset) "refused" if the C
//       library refuses the zone file it names in a secure process, by the
//       reading's own rule, else "followed".
//   tz_probe --c-library-now
//       under the TZ in its environment, prints the C library's own UTC
//       offset now, without the layer, or "none" where localtime_r fails.
//   tz_probe --scan-step
//       prints the layer's sampling steps in seconds, before 1970 and from
//       1970 on.
//
// An unknown mode, a wrong number of arguments, an argument or input line
// that is not what the mode reads: one line on standard error, exit 2, so
// that a typo in a test cannot pass for a mode.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "offset_changes.h"
#include "posix_time_zone_internal.h"
#include "zone_map.h"

namespace {

typedef DWORD (*record_query)(time_t, LPTIME_ZONE_INFORMATION);

using posix_tz::GetTimeZoneInformationAt;
using posix_tz::scanned_time_zone_information_at;

const int usage_error = 2; // exit status

// Says what is wrong, and with what text (if any), in one line; exits 2.
[[noreturn]] void fail(const char* what, const char* text)
{
    if (text != nullptr)
        fprintf(stderr, "tz_probe: %s: '%s'\n", what, text);
    else
        fprintf(stderr, "tz_probe: %s\n", what);
    exit(usage_error);
}

// The decimal integer that `text` holds, from `text` to *end (nullptr: to
// the end of the string); exits 2 if there is none, or it is out of range.
long long integer(const char* text, char** end)
{
    errno = 0;
    char* rest = nullptr;
    const long long value = strtoll(text, &rest, 10);
    const bool digits = rest != text && text[0] != ' ' && text[0] != '\t';
    if (!digits || errno == ERANGE || (end == nullptr && *rest != '\0'))
        fail("not an integer", text);
    if (static_cast<long long>(static_cast<time_t>(value)) != value)
        fail("out of time_t's range", text);
    if (end != nullptr)
        *end = rest;
    return value;
}

// A zone name as the layer wrote it (ASCII in WCHARs), "-" if empty.
void print_name(const WCHAR* name)
{
    putchar(' ');
    if (*name == 0)
        putchar('-');
    for (; *name != 0; ++name)
        putchar(static_cast<char>(*name));
}

void print_members(const SYSTEMTIME& st)
{
    printf(" %u %u %u %u %u %u %u %u", st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond,
           st.wMilliseconds);
}

void print_record(DWORD status, const TIME_ZONE_INFORMATION& tzi)
{
    printf("%d %ld %ld %ld", static_cast<int>(status), static_cast<long>(tzi.Bias), static_cast<long>(tzi.StandardBias),
           static_cast<long>(tzi.DaylightBias));
    print_members(tzi.DaylightDate);
    print_members(tzi.StandardDate);
    print_name(tzi.StandardName);
    print_name(tzi.DaylightName);
    putchar('\n');
}

// Reads the next line "INSTANT TZ" from standard input and puts its TZ in
// force; false at the end of the input.  The TZ is everything after the
// first space, and may be empty.
bool next_query(time_t* instant)
{
    static char line[65536];
    if (fgets(line, sizeof line, stdin) == nullptr)
        return false;
    const size_t length = strcspn(line, "\n");
    if (line[length] != '\n' && !feof(stdin))
        fail("query line too long", nullptr);
    line[length] = '\0';
    char* rest = nullptr;
    *instant = static_cast<time_t>(integer(line, &rest));
    if (*rest != ' ')
        fail("expected \"INSTANT TZ\"", line);
    ++rest;
    if (strcmp(rest, "-") == 0)
        unsetenv("TZ");
    else
        setenv("TZ", rest, 1);
    tzset();
    return true;
}

int print_records(record_query query)
{
    time_t instant;
    while (next_query(&instant)) {
        TIME_ZONE_INFORMATION tzi = {};
        const DWORD status = query(instant, &tzi);
        print_record(status, tzi);
    }
    return 0;
}

// The C library's own UTC offset at `instant`, without the layer; "none"
// where localtime_r fails, which no offset can be mistaken for.
void print_c_library_offset(time_t instant)
{
    struct tm tm;
    if (localtime_r(&instant, &tm) != nullptr)
        printf("%ld\n", static_cast<long>(tm.tm_gmtoff));
    else
        printf("none\n");
}

void print_c_library_name(time_t instant)
{
    struct tm tm;
    const char* name = localtime_r(&instant, &tm) != nullptr ? tm.tm_zone : "";
    if (*name == '\0')
        name = "-";
    for (const char* c = name; *c != '\0'; ++c)
        putchar(*c > ' ' && *c < 127 ? *c : '?');
    putchar('\n');
}

int compare_with_scan(int count, char** instants)
{
    int differ = 0;
    for (int i = 0; i < count; ++i) {
        const time_t instant = static_cast<time_t>(integer(instants[i], nullptr));
        TIME_ZONE_INFORMATION record = {}, scanned = {};
        const DWORD status = GetTimeZoneInformationAt(instant, &record);
        const DWORD scanned_status = scanned_time_zone_information_at(instant, &scanned);
        if (status != scanned_status || memcmp(&record, &scanned, sizeof record) != 0) {
            printf("at %s:\n", instants[i]);
            print_record(status, record);
            print_record(scanned_status, scanned);
            differ = 1;
        }
    }
    return differ;
}

// The zone file on standard input as a map of where the offset changes.
int print_change_instants(posix_tz::seconds_t first, posix_tz::seconds_t last)
{
    posix_tz::zone_map map;
    posix_tz::load_zone_map_from_file(0, &map);
    const posix_tz::count_result found = map_changes(map, first - 1, last, nullptr, nullptr, 0);
    if (found.failure != posix_tz::layer_failure::none) {
        printf("no map\n");
        return 0;
    }
    const int count = found.count;
    // malloc, not new: the musl build links no C++ library.
    posix_tz::seconds_t* instants =
        static_cast<posix_tz::seconds_t*>(malloc(sizeof(posix_tz::seconds_t) * static_cast<size_t>(count + 1)));
    const posix_tz::count_result again = map_changes(map, first - 1, last, instants, nullptr, count);
    for (int i = 0; again.failure == posix_tz::layer_failure::none && i < again.count && i < count; ++i)
        printf(i == 0 ? "%lld" : " %lld", static_cast<long long>(instants[i]));
    putchar('\n');
    free(instants);
    return 0;
}

int records_by_scan(int, char**)
{
    return print_records(scanned_time_zone_information_at);
}

int scan_step(int, char**)
{
    printf("%lld %lld\n", static_cast<long long>(posix_tz::scan_step_before_1970),
           static_cast<long long>(posix_tz::scan_step_since_1970));
    return 0;
}

int c_library_now(int, char**)
{
    print_c_library_offset(time(nullptr));
    return 0;
}

int c_library_offsets(int, char**)
{
    time_t instant;
    while (next_query(&instant))
        print_c_library_offset(instant);
    return 0;
}

int c_library_names(int, char**)
{
    time_t instant;
    while (next_query(&instant))
        print_c_library_name(instant);
    return 0;
}

int refused_in_secure_process(int count, char** values)
{
    for (int i = 0; i < count; ++i) {
        const char* tz = strcmp(values[i], "-") == 0 ? nullptr : values[i];
        puts(posix_tz::c_library_refuses_in_secure_process(tz) ? "refused" : "followed");
    }
    return 0;
}

int change_instants(int, char** arguments)
{
    return print_change_instants(integer(arguments[0], nullptr), integer(arguments[1], nullptr));
}

const int one_or_more = -1; // a mode's arity: any number of arguments but none

// The modes after the first argument, each with how many arguments it
// takes after its name; without a mode, the records (print_records).
const struct {
    const char* name;
    int arity;
    int (*handler)(int count, char** arguments);
} modes[] = {
    {"--scan-only", 0, records_by_scan},                                     // the records, by scanning the year
    {"--compare-with-scan", one_or_more, compare_with_scan},                 // INSTANT...
    {"--change-instants", 2, change_instants},                               // FIRST LAST < FILE
    {"--c-library-offset", 0, c_library_offsets},                            // the C library's offsets at the queries
    {"--c-library-name", 0, c_library_names},                                // the C library's names at the queries
    {"--c-library-now", 0, c_library_now},                                   // the C library's offset now
    {"--refused-in-secure-process", one_or_more, refused_in_secure_process}, // TZ...
    {"--scan-step", 0, scan_step},                                           // the layer's sampling steps
};

// Says that `mode` is none of the table's, and names those that are.
[[noreturn]] void fail_unknown_mode(const char* mode)
{
    char known[256] = "unknown mode (the modes:";
    for (const auto& m : modes) {
        strncat(known, " ", sizeof known - strlen(known) - 1);
        strncat(known, m.name, sizeof known - strlen(known) - 1);
    }
    strncat(known, ")", sizeof known - strlen(known) - 1);
    fail(known, mode);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc <= 1)
        return print_records(GetTimeZoneInformationAt);
    const char* name = argv[1];
    const int count = argc - 2; // the arguments after the mode
    for (const auto& m : modes) {
        if (strcmp(name, m.name) != 0)
            continue;
        if (m.arity == one_or_more ? count < 1 : count != m.arity)
            fail("wrong number of arguments for", name);
        return m.handler(count, argv + 2);
    }
    fail_unknown_mode(name);
}
