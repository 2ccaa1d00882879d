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
//   tz_probe --prove FIRST LAST < FILE
//       prints 1 if the TZif file proves that the offset does not change in
//       [FIRST, LAST], else 0.
//   tz_probe --scan-step
//       prints the layer's sampling steps in seconds, before 1970 and from
//       1970 on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "posix_time_zone.h"
#include "zone_file_proof.h"

namespace {

typedef DWORD (*record_query)(std::time_t, LPTIME_ZONE_INFORMATION);

// A zone name as the layer wrote it (ASCII in WCHARs), "-" if empty.
void print_name(const WCHAR* name)
{
    std::putchar(' ');
    if (*name == 0)
        std::putchar('-');
    for (; *name != 0; ++name)
        std::putchar(static_cast<char>(*name));
}

void print_members(const SYSTEMTIME& st)
{
    std::printf(" %u %u %u %u %u %u %u %u", st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute,
                st.wSecond, st.wMilliseconds);
}

void print_record(DWORD status, const TIME_ZONE_INFORMATION& tzi)
{
    std::printf("%d %ld %ld %ld", static_cast<int>(status), static_cast<long>(tzi.Bias),
                static_cast<long>(tzi.StandardBias), static_cast<long>(tzi.DaylightBias));
    print_members(tzi.DaylightDate);
    print_members(tzi.StandardDate);
    print_name(tzi.StandardName);
    print_name(tzi.DaylightName);
    std::putchar('\n');
}

int print_records(record_query query)
{
    char line[4096];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        line[std::strcspn(line, "\n")] = '\0';
        char* rest = nullptr;
        const long long instant = std::strtoll(line, &rest, 10);
        while (*rest == ' ')
            ++rest;
        if (std::strcmp(rest, "-") == 0)
            unsetenv("TZ");
        else
            setenv("TZ", rest, 1);
        tzset();
        TIME_ZONE_INFORMATION tzi = {};
        const DWORD status = query(static_cast<std::time_t>(instant), &tzi);
        print_record(status, tzi);
    }
    return 0;
}

int compare_with_scan(int count, char** instants)
{
    int differ = 0;
    for (int i = 0; i < count; ++i) {
        const std::time_t instant = static_cast<std::time_t>(std::strtoll(instants[i], nullptr, 10));
        TIME_ZONE_INFORMATION record = {}, scanned = {};
        const DWORD status = GetTimeZoneInformationAt(instant, &record);
        const DWORD scanned_status = GetTimeZoneInformationByScanAt(instant, &scanned);
        if (status != scanned_status || std::memcmp(&record, &scanned, sizeof record) != 0) {
            std::printf("at %s:\n", instants[i]);
            print_record(status, record);
            print_record(scanned_status, scanned);
            differ = 1;
        }
    }
    return differ;
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "--scan-step") == 0) {
        std::printf("%lld %lld\n", static_cast<long long>(time_zone_scan_step_before_1970),
                    static_cast<long long>(time_zone_scan_step));
        return 0;
    }
    if (std::strcmp(mode, "--compare-with-scan") == 0)
        return compare_with_scan(argc - 2, argv + 2);
    if (std::strcmp(mode, "--prove") == 0 && argc == 4) {
        std::printf(
            "%d\n",
            tzif_proves_no_change(0, std::strtoll(argv[2], nullptr, 10), std::strtoll(argv[3], nullptr, 10)) ? 1 : 0);
        return 0;
    }
    return print_records(std::strcmp(mode, "--scan-only") == 0 ? GetTimeZoneInformationByScanAt
                                                               : GetTimeZoneInformationAt);
}
