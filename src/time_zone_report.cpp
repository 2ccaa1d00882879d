// time_zone_report: prints the machine's time-zone transition rules, as
// GetTimeZoneInformation returns them, in a fixed 17-line form.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "time_zone_api.h"

// The report is only worth something if it reached its reader: flush once at
// the end and, if any write failed, say so and fail.
static int finish_output()
{
    if (fflush(stdout) == 0 && !ferror(stdout))
        return 0;
    int error = errno != 0 ? errno : EIO;
    fprintf(stderr, "time_zone_report: write error: %s\n", strerror(error));
    return 1;
}

int main()
{
    TIME_ZONE_INFORMATION tzi = {};
    DWORD status = GetTimeZoneInformation(&tzi);

    errno = 0;
    printf("GetTimeZoneInformation returns %d,\n", static_cast<int>(status));
    printf("DaylightDate.wYear is '%d'.\n", static_cast<int>(tzi.DaylightDate.wYear));
    printf("DaylightDate.wMonth is '%d'.\n", static_cast<int>(tzi.DaylightDate.wMonth));
    printf("DaylightDate.wDay is '%d'.\n", static_cast<int>(tzi.DaylightDate.wDay));
    printf("DaylightDate.wHour is '%d'.\n", static_cast<int>(tzi.DaylightDate.wHour));
    printf("DaylightDate.wMinute is '%d'.\n", static_cast<int>(tzi.DaylightDate.wMinute));
    printf("DaylightDate.wSecond is '%d'.\n", static_cast<int>(tzi.DaylightDate.wSecond));
    printf("DaylightDate.wMilliseconds is '%d'.\n", static_cast<int>(tzi.DaylightDate.wMilliseconds));
    printf("DaylightDate.wDayOfWeek is '%d'.\n", static_cast<int>(tzi.DaylightDate.wDayOfWeek));
    printf("StandardDate.wYear is '%d'.\n", static_cast<int>(tzi.StandardDate.wYear));
    printf("StandardDate.wMonth is '%d'.\n", static_cast<int>(tzi.StandardDate.wMonth));
    printf("StandardDate.wDay is '%d'.\n", static_cast<int>(tzi.StandardDate.wDay));
    printf("StandardDate.wHour is '%d'.\n", static_cast<int>(tzi.StandardDate.wHour));
    printf("StandardDate.wMinute is '%d'.\n", static_cast<int>(tzi.StandardDate.wMinute));
    printf("StandardDate.wSecond is '%d'.\n", static_cast<int>(tzi.StandardDate.wSecond));
    printf("StandardDate.wMilliseconds is '%d'.\n", static_cast<int>(tzi.StandardDate.wMilliseconds));
    printf("StandardDate.wDayOfWeek is '%d'.\n", static_cast<int>(tzi.StandardDate.wDayOfWeek));

    return finish_output();
}
