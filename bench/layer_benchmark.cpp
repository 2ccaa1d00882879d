// The host layer's query, zone by zone, at a fixed instant.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "posix_time_zone.h"

static void BM_GetTimeZoneInformationAt(benchmark::State& state, const char* zone)
{
    // Overwriting any inherited TZ and calling tzset before the timed loop sets each zone up in
    // advance, so the loop times only the query.
    setenv("TZ", zone, 1);
    tzset();
    const std::time_t instant = 1797249600; // 2026-12-14 12:00 UTC
    for (auto _ : state) {
        TIME_ZONE_INFORMATION tzi;
        // DoNotOptimize on both the return value and the filled structure keeps the compiler from
        // dropping the call as unused.
        benchmark::DoNotOptimize(posix_tz::GetTimeZoneInformationAt(instant, &tzi));
        benchmark::DoNotOptimize(tzi);
    }
}

BENCHMARK_CAPTURE(BM_GetTimeZoneInformationAt, new_york, "America/New_York");
BENCHMARK_CAPTURE(BM_GetTimeZoneInformationAt, london, "Europe/London");
BENCHMARK_CAPTURE(BM_GetTimeZoneInformationAt, sydney, "Australia/Sydney");
BENCHMARK_CAPTURE(BM_GetTimeZoneInformationAt, tokyo, "Asia/Tokyo");
BENCHMARK_CAPTURE(BM_GetTimeZoneInformationAt, casablanca, "Africa/Casablanca");
// A POSIX rule string rather than a zone name times the rule-string path alongside the zone files.
BENCHMARK_CAPTURE(BM_GetTimeZoneInformationAt, posix_rule, "EST5EDT,M3.2.0,M11.1.0");

BENCHMARK_MAIN();
