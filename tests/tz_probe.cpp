// The host layer, for the Python tests.
//
//   tz_probe [--scan-only]
//       reads lines "INSTANT TZ" from standard input (TZ "-" for unset) and
//       prints for each the layer's record at that instant under that TZ:
//         status Bias StandardBias DaylightBias
//         DaylightDate's 8 members, StandardDate's 8 members (record order)
//         StandardName DaylightName
//       With --scan-only, the record always comes from scanning the year,
//       never from a proof from the zone file.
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
//       without the layer.
//   tz_probe --c-library-now
//       under the TZ in its environment, prints the C library's own UTC
//       offset now, without the layer.
//   tz_probe --scan-step
//       prints the layer's sampling steps in seconds, before 1970 and from
//       1970 on.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "offset_changes.h"
#include "posix_time_zone_internal.h"
#include "zone_file_map.h"

namespace {

typedef DWORD (*record_query)(time_t, LPTIME_ZONE_INFORMATION);

using posix_tz::GetTimeZoneInformationAt;
using posix_tz::GetTimeZoneInformationByScanAt;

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
// force; false at the end of the input.
bool next_query(time_t* instant)
{
    static char line[4096];
    if (fgets(line, sizeof line, stdin) == nullptr)
        return false;
    line[strcspn(line, "\n")] = '\0';
    char* rest = nullptr;
    *instant = static_cast<time_t>(strtoll(line, &rest, 10));
    while (*rest == ' ')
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

// The C library's own UTC offset at `instant`, without the layer.
void print_c_library_offset(time_t instant)
{
    struct tm tm;
    printf("%ld\n", localtime_r(&instant, &tm) != nullptr ? static_cast<long>(tm.tm_gmtoff) : 0L);
}

int compare_with_scan(int count, char** instants)
{
    int differ = 0;
    for (int i = 0; i < count; ++i) {
        const time_t instant = static_cast<time_t>(strtoll(instants[i], nullptr, 10));
        TIME_ZONE_INFORMATION record = {}, scanned = {};
        const DWORD status = GetTimeZoneInformationAt(instant, &record);
        const DWORD scanned_status = GetTimeZoneInformationByScanAt(instant, &scanned);
        if (status != scanned_status || memcmp(&record, &scanned, sizeof record) != 0) {
            printf("at %s:\n", instants[i]);
            print_record(status, record);
            print_record(scanned_status, scanned);
            differ = 1;
        }
    }
    return differ;
}

// The zone file on standard input as a map of where the offset can change.
int print_change_instants(posix_tz::seconds_t first, posix_tz::seconds_t last)
{
    const int count = posix_tz::tzif_change_instants(0, first, last, nullptr, 0);
    if (count == posix_tz::no_zone_file_map) {
        printf("no map\n");
        return 0;
    }
    // malloc, not new: the musl build links no C++ library.
    posix_tz::seconds_t* instants =
        static_cast<posix_tz::seconds_t*>(malloc(sizeof(posix_tz::seconds_t) * static_cast<size_t>(count + 1)));
    const int again = posix_tz::tzif_change_instants(0, first, last, instants, count);
    for (int i = 0; i < again && i < count; ++i)
        printf(i == 0 ? "%lld" : " %lld", static_cast<long long>(instants[i]));
    putchar('\n');
    free(instants);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "--scan-step") == 0) {
        printf("%lld %lld\n", static_cast<long long>(posix_tz::scan_step_before_1970),
               static_cast<long long>(posix_tz::scan_step_since_1970));
        return 0;
    }
    if (strcmp(mode, "--c-library-now") == 0) {
        print_c_library_offset(time(nullptr));
        return 0;
    }
    if (strcmp(mode, "--c-library-offset") == 0) {
        time_t instant;
        while (next_query(&instant))
            print_c_library_offset(instant);
        return 0;
    }
    if (strcmp(mode, "--compare-with-scan") == 0)
        return compare_with_scan(argc - 2, argv + 2);
    if (strcmp(mode, "--change-instants") == 0 && argc == 4)
        return print_change_instants(strtoll(argv[2], nullptr, 10), strtoll(argv[3], nullptr, 10));
    return print_records(strcmp(mode, "--scan-only") == 0 ? GetTimeZoneInformationByScanAt : GetTimeZoneInformationAt);
}
