// libFuzzer target for the host layer: an instant and a TZ value from the
// input, and the record checked for what must hold whatever TZ says; the
// map of the C library's data (the input as a zone file, and the TZ value,
// a rule string most often) checked against the C library itself.  musl's
// reading of the same file and TZ value, which is compiled here but has no
// musl to answer, is checked for what it must give whatever the bytes.
//
// Input: 8 bytes of instant (little-endian, folded into years -9999..9999),
// then the TZ value.  musl's reading is also checked at the same 8 bytes
// folded into every instant musl's localtime_r converts, whose years reach
// INT_MAX years after 1900.  The whole input is also given to the zone-file reader
// as a file.  Values that could name a file outside the zoneinfo
// tree (absolute paths, "..") are passed over: reading devices is not the
// layer's business, and the hostile-environment tests cover real files.
// So is the input as a file for glibc where glibc itself reads outside it
// (glibc_reads_outside_the_file); musl's reading still gets it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "posix_time_zone.h"
#include "record_check.h"
#include "musl_zone.h"
#include "tzif.h"
#include "zone_map.h"

namespace {

const std::int64_t span = 20000LL * 366 * 86400; // years -9999..9999, roughly
// musl's localtime_r converts no instant beyond this many seconds either
// side of 1970.
const std::int64_t musl_span = INT_MAX * 31622400LL;
const std::int64_t window = 400 * 86400LL; // more than a year

// Whatever map the layer draws of the C library's data under the current
// TZ must be that data: the C library's offset at each of the map's
// changes, at the second before it, and at instants spread over
// [first, last], is the map's.
void check_map(std::int64_t first, std::int64_t last)
{
    posix_tz::zone_map map;
    posix_tz::load_zone_map(first, &map);
    const int room = 64;
    posix_tz::seconds_t changes[room];
    const posix_tz::count_result found = posix_tz::map_changes(map, first, last, changes, nullptr, room);
    const int count = found.failure == posix_tz::layer_failure::none ? found.count : 0;
    std::int64_t instants[2 * room + 65];
    int n = 0;
    for (int i = 0; i < count && i < room; ++i) {
        instants[n++] = changes[i] - 1;
        instants[n++] = changes[i];
    }
    for (int i = 0; i <= 64; ++i)
        instants[n++] = first + (last - first) / 64 * i;
    // Asked in order, as the layer asks: glibc drops a zone file's table at
    // its first conversion past the last transition where the footer has no
    // rules, and answers for the footer at every instant from then on.
    std::sort(instants, instants + n);
    for (int i = 0; i < n && map.followed; ++i) {
        const std::time_t t = static_cast<std::time_t>(instants[i]);
        struct tm tm;
        posix_tz::zone_data_type expected;
        if (localtime_r(&t, &tm) != nullptr && posix_tz::map_type_at(map, instants[i], &expected) &&
            expected.utc_offset != tm.tm_gmtoff)
            std::abort();
    }
}

// Where musl's reading says the names musl may give lie in its file, each
// is read as the layer reads musl's tm_zone, up to its '\0': the names of
// the types the header counts (of type 0 where it counts none) and of the
// types the transitions name.  Under AddressSanitizer a read past the
// file's bytes is reported.
void read_musl_names(const posix_tz::musl::zone_data& zone)
{
    if (zone.source != posix_tz::source_zone_file || !zone.abbreviations_readable)
        return;
    const posix_tz::tzif_table& file = zone.file;
    const std::int64_t counted = file.type_count > 0 ? file.type_count : 1;
    for (std::int64_t type = 0; type < counted + file.time_count; ++type) {
        const std::int64_t named = type < counted ? type : file.type_indexes[type - counted];
        const char* name = file.names + file.types[posix_tz::tzif_type_size * named + 5];
        if (static_cast<std::int64_t>(std::strlen(name)) >= file.names_end - name)
            std::abort(); // its '\0' past the file
    }
}

// musl's reading under TZ `tz`, in (first, last]: the names it says lie
// in its file readable there; its candidates lie in the window, are no more than its table and its rule years give, and
// are the same however much room they are given; and between one candidate and the next its answer does not change.
void check_musl_reading(const char* tz, std::int64_t first, std::int64_t last)
{
    posix_tz::zone_file_bytes bytes;
    posix_tz::musl::zone_data zone;
    if (posix_tz::musl::load(tz, first, &bytes, &zone) != posix_tz::layer_failure::none)
        return;
    read_musl_names(zone);
    const posix_tz::count_result found = posix_tz::musl::candidates(zone, first, last, nullptr, 0);
    if (found.failure == posix_tz::layer_failure::map_cannot_tell)
        return;
    const int count = found.count;
    // Each rule year in the window, and the one after, gives at most its
    // first two seconds and its two changes.
    const std::int64_t rule_years = (last - first) / (365 * 86400LL) + 3;
    if (found.failure != posix_tz::layer_failure::none || count > zone.file.time_count + 4 * rule_years)
        std::abort();
    std::vector<posix_tz::seconds_t> candidates(static_cast<std::size_t>(count));
    const posix_tz::count_result again = posix_tz::musl::candidates(zone, first, last, candidates.data(), count);
    if (again.failure != posix_tz::layer_failure::none || again.count != count)
        std::abort();
    std::sort(candidates.begin(), candidates.end());
    std::vector<std::int64_t> instants;
    for (const posix_tz::seconds_t c : candidates) {
        if (c <= first || c > last)
            std::abort();
        instants.push_back(c - 1);
        instants.push_back(c);
    }
    for (int i = 0; i <= 64; ++i)
        instants.push_back(first + (last - first) / 64 * i);
    for (const std::int64_t t : instants) {
        // The answer at t is the one at the last candidate up to t, or at
        // the window's start.
        const auto after = std::upper_bound(candidates.begin(), candidates.end(), t);
        const std::int64_t since = after == candidates.begin() ? first : *(after - 1);
        posix_tz::zone_data_type at, at_since;
        if (t >= first && posix_tz::musl::type_at(zone, t, &at) && posix_tz::musl::type_at(zone, since, &at_since) &&
            !posix_tz::same_type(at, at_since))
            std::abort();
    }
}

// True if a type's name in the block at `block`, after a header with the
// counts `c`, its times `time_size` bytes long, has no '\0' before the end
// of the names, in the `n` bytes at `data`.
bool name_runs_past_the_names(const std::uint8_t* data, std::int64_t n, const posix_tz::tzif_counts& c,
                              std::int64_t block, int time_size)
{
    const std::int64_t types_at = block + (time_size + 1) * c.time;
    const std::int64_t names_at = types_at + posix_tz::tzif_type_size * c.type;
    if (c.time < 0 || c.type < 0 || c.chars < 0 || names_at + c.chars > n)
        return false; // glibc rejects the file
    for (std::int64_t t = 0; t < c.type; ++t) {
        const std::int64_t name = data[types_at + posix_tz::tzif_type_size * t + 5];
        if (name <= c.chars &&
            std::memchr(data + names_at + name, '\0', static_cast<std::size_t>(c.chars - name)) == nullptr)
            return true;
    }
    return false;
}

// True if glibc, reading the zone file, reads outside it, from memory that
// only happens to lie there (valgrind: uninitialised, or past the heap
// block), so that a wild name can take its strlen off the heap and its
// answers judge nothing:
// - where the block it reads (the first of a version 1 file, else the
//   second) holds neither type nor transition, it takes type 0 from past
//   its table (with a transition, the type index is out of range, and it
//   rejects the file);
// - a type's name without a '\0' before the names' end runs on past them:
//   in a version 1 file, and in a later one whose footer glibc does not
//   read (it does not start with '\n'), where the footer, which glibc ends
//   with a '\0', would follow them in its memory.  (Debian 13's glibc,
//   2.41, was seen to fault on such a file of version '1'.)
bool glibc_reads_outside_the_file(const std::uint8_t* data, std::size_t size)
{
    const std::int64_t n = static_cast<std::int64_t>(size);
    posix_tz::tzif_counts first, second;
    unsigned char version, second_version;
    if (!posix_tz::tzif_read_header(data, n, 0, &first, &version))
        return false;
    if (version == '\0')
        return (first.time == 0 && first.type == 0) ||
               name_runs_past_the_names(data, n, first, posix_tz::tzif_header_size, 4);
    const std::int64_t second_at = posix_tz::tzif_header_size + posix_tz::tzif_block_size(first, 4);
    if (second_at < posix_tz::tzif_header_size ||
        !posix_tz::tzif_read_header(data, n, second_at, &second, &second_version))
        return false;
    if (second.time == 0 && second.type == 0)
        return true;
    // The 64-bit block after the second header, then the footer.
    const std::int64_t block = second_at + posix_tz::tzif_header_size;
    const std::int64_t footer = block + posix_tz::tzif_block_size(second, 8);
    const bool footer_read = footer >= second_at && footer < n && data[footer] == '\n';
    return !footer_read && name_runs_past_the_names(data, n, second, block, 8);
}

// The whole input as a zone file, read by the C library and the map alike
// from `first`, and by musl's reading from `first` and from `musl_first`.
void check_zone_file_map(const std::uint8_t* data, std::size_t size, std::int64_t first, std::int64_t musl_first)
{
    const int fd = memfd_create("tzif", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        if (!glibc_reads_outside_the_file(data, size)) {
            // Another TZ first: glibc reads a file again only for a new TZ.
            setenv("TZ", "UTC0", 1);
            tzset();
            setenv("TZ", path.c_str(), 1);
            tzset();
            check_map(first, first + window);
        }
        check_musl_reading(path.c_str(), first, first + window);
        check_musl_reading(path.c_str(), musl_first, musl_first + window);
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    std::uint64_t raw = 0;
    std::memcpy(&raw, data, 8);
    const std::time_t instant = static_cast<std::time_t>(static_cast<std::int64_t>(raw % (2 * span)) - span);
    const std::int64_t musl_instant = static_cast<std::int64_t>(raw % (2 * musl_span + 1)) - musl_span;
    check_zone_file_map(data, size, static_cast<std::int64_t>(instant), musl_instant - window);
    const std::string tz(reinterpret_cast<const char*>(data + 8), size - 8);
    if (tz.find('\0') != std::string::npos || tz.find("..") != std::string::npos || tz[0] == '/' ||
        tz.compare(0, 2, ":/") == 0)
        return 0;
    setenv("TZ", tz.c_str(), 1);
    tzset();
    check_map(instant - window, instant + window);
    check_musl_reading(tz.c_str(), instant - window, instant + window);
    check_musl_reading(tz.c_str(), musl_instant - window, musl_instant + window);

    // The offset in force, asked before the layer runs, as the layer's own
    // first question is: with a malformed rule ("AAA7BBB,M3"), glibc's
    // answer for an instant in year 0 changes once it has converted an
    // instant of another year.
    struct tm now;
    const bool converted = localtime_r(&instant, &now) != nullptr;
    TIME_ZONE_INFORMATION tzi;
    std::memset(&tzi, 0xA5, sizeof tzi); // every member must be written
    const DWORD status = posix_tz::GetTimeZoneInformationAt(instant, &tzi);
    if (!converted) {
        if (status != TIME_ZONE_ID_INVALID)
            std::abort();
        return 0;
    }

    if (!check_rules(static_cast<int>(status), tzi.DaylightDate, tzi.StandardDate).empty())
        std::abort();
    if (status == TIME_ZONE_ID_UNKNOWN) {
        // No change this year: Bias the offset in force.
        if (tzi.Bias != -(now.tm_gmtoff / 60) || tzi.DaylightBias != 0)
            std::abort();
    } else if (status == TIME_ZONE_ID_STANDARD || status == TIME_ZONE_ID_DAYLIGHT) {
        if (tzi.StandardBias != 0 || tzi.DaylightBias > 0)
            std::abort();
        // Standard time is the lowest offset of the year, so the offset in
        // force is it exactly under status 1 and above it under status 2.
        const long in_force = -(now.tm_gmtoff / 60);
        if (status == TIME_ZONE_ID_STANDARD ? in_force != tzi.Bias : in_force > tzi.Bias)
            std::abort();
        // Evaluated as Windows does, each rule names a real day of the
        // instant's year with the rule's weekday.
        const long year = now.tm_year + 1900L;
        for (const SYSTEMTIME* r : {&tzi.DaylightDate, &tzi.StandardDate}) {
            struct tm d = {};
            d.tm_year = now.tm_year;
            d.tm_mon = r->wMonth - 1;
            d.tm_mday = windows_day(year, *r);
            d.tm_hour = 12;
            const time_t t = timegm(&d);
            struct tm back;
            gmtime_r(&t, &back);
            if (back.tm_year != now.tm_year || back.tm_mon != r->wMonth - 1 || back.tm_wday != r->wDayOfWeek)
                std::abort();
        }
    } else {
        std::abort();
    }
    return 0;
}
