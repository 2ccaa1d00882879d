// time_zone_report: prints the machine's time-zone transition rules, as
// GetTimeZoneInformation returns them, in a fixed 17-line form.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "time_zone_api.h"

// The report is only worth something if it reached its reader: flush once at
// the end and, if any write failed, say so and fail.
static int finish_output()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "time_zone_report: write error: %s\n", std::strerror(error));
    return 1;
}

int main()
{
    TIME_ZONE_INFORMATION tzi = {};
    DWORD status = GetTimeZoneInformation(&tzi);

    errno = 0;
    std::printf("GetTimeZoneInformation returns %d,\n", static_cast<int>(status));
    std::printf("DaylightDate.wYear is '%d'.\n", static_cast<int>(tzi.DaylightDate.wYear));
    std::printf("DaylightDate.wMonth is '%d'.\n", static_cast<int>(tzi.DaylightDate.wMonth));
    std::printf("DaylightDate.wDay is '%d'.\n", static_cast<int>(tzi.DaylightDate.wDay));
    std::printf("DaylightDate.wHour is '%d'.\n", static_cast<int>(tzi.DaylightDate.wHour));
    std::printf("DaylightDate.wMinute is '%d'.\n", static_cast<int>(tzi.DaylightDate.wMinute));
    std::printf("DaylightDate.wSecond is '%d'.\n", static_cast<int>(tzi.DaylightDate.wSecond));
    std::printf("DaylightDate.wMilliseconds is '%d'.\n", static_cast<int>(tzi.DaylightDate.wMilliseconds));
    std::printf("DaylightDate.wDayOfWeek is '%d'.\n", static_cast<int>(tzi.DaylightDate.wDayOfWeek));
    std::printf("StandardDate.wYear is '%d'.\n", static_cast<int>(tzi.StandardDate.wYear));
    std::printf("StandardDate.wMonth is '%d'.\n", static_cast<int>(tzi.StandardDate.wMonth));
    std::printf("StandardDate.wDay is '%d'.\n", static_cast<int>(tzi.StandardDate.wDay));
    std::printf("StandardDate.wHour is '%d'.\n", static_cast<int>(tzi.StandardDate.wHour));
    std::printf("StandardDate.wMinute is '%d'.\n", static_cast<int>(tzi.StandardDate.wMinute));
    std::printf("StandardDate.wSecond is '%d'.\n", static_cast<int>(tzi.StandardDate.wSecond));
    std::printf("StandardDate.wMilliseconds is '%d'.\n", static_cast<int>(tzi.StandardDate.wMilliseconds));
    std::printf("StandardDate.wDayOfWeek is '%d'.\n", static_cast<int>(tzi.StandardDate.wDayOfWeek));

    return finish_output();
}
