// time_zone_report: prints the machine's time-zone transition rules, as
// GetTimeZoneInformation returns them, in a fixed 17-line form.
#include <errno.h>
#include <stdio.h>

#include "time_zone_api.h"

// The report is only worth something if it reached its reader: each
// printf and the final flush say whether a write failed, and errno then
// says why.  glibc and musl say so in those results, and there the stream's
// error flag is not asked: a function called only to ask costs this
// short-lived process a dynamic symbol lookup.  The Windows C run-time
// (msvcrt as Wine has it) can return 0 from fflush after a failed write and
// only set the stream's error flag, so on Windows the flag is asked too.
static int finish_output(bool written)
{
    bool flushed = fflush(stdout) == 0;
#ifdef _WIN32
    flushed = flushed && !ferror(stdout);
#endif
    if (flushed && written)
        return 0;
    // perror: one import where fprintf, stderr and strerror are three.
    if (errno == 0)
        errno = EIO;
    perror("time_zone_report: write error");
    return 1;
}

int main()
{
    TIME_ZONE_INFORMATION tzi = {};
    DWORD status = GetTimeZoneInformation(&tzi);

    bool written = true;
    written &= printf("GetTimeZoneInformation returns %d,\n", static_cast<int>(status)) >= 0;
    written &= printf("DaylightDate.wYear is '%d'.\n", static_cast<int>(tzi.DaylightDate.wYear)) >= 0;
    written &= printf("DaylightDate.wMonth is '%d'.\n", static_cast<int>(tzi.DaylightDate.wMonth)) >= 0;
    written &= printf("DaylightDate.wDay is '%d'.\n", static_cast<int>(tzi.DaylightDate.wDay)) >= 0;
    written &= printf("DaylightDate.wHour is '%d'.\n", static_cast<int>(tzi.DaylightDate.wHour)) >= 0;
    written &= printf("DaylightDate.wMinute is '%d'.\n", static_cast<int>(tzi.DaylightDate.wMinute)) >= 0;
    written &= printf("DaylightDate.wSecond is '%d'.\n", static_cast<int>(tzi.DaylightDate.wSecond)) >= 0;
    written &= printf("DaylightDate.wMilliseconds is '%d'.\n", static_cast<int>(tzi.DaylightDate.wMilliseconds)) >= 0;
    written &= printf("DaylightDate.wDayOfWeek is '%d'.\n", static_cast<int>(tzi.DaylightDate.wDayOfWeek)) >= 0;
    written &= printf("StandardDate.wYear is '%d'.\n", static_cast<int>(tzi.StandardDate.wYear)) >= 0;
    written &= printf("StandardDate.wMonth is '%d'.\n", static_cast<int>(tzi.StandardDate.wMonth)) >= 0;
    written &= printf("StandardDate.wDay is '%d'.\n", static_cast<int>(tzi.StandardDate.wDay)) >= 0;
    written &= printf("StandardDate.wHour is '%d'.\n", static_cast<int>(tzi.StandardDate.wHour)) >= 0;
    written &= printf("StandardDate.wMinute is '%d'.\n", static_cast<int>(tzi.StandardDate.wMinute)) >= 0;
    written &= printf("StandardDate.wSecond is '%d'.\n", static_cast<int>(tzi.StandardDate.wSecond)) >= 0;
    written &= printf("StandardDate.wMilliseconds is '%d'.\n", static_cast<int>(tzi.StandardDate.wMilliseconds)) >= 0;
    written &= printf("StandardDate.wDayOfWeek is '%d'.\n", static_cast<int>(tzi.StandardDate.wDayOfWeek)) >= 0;

    return finish_output(written);
}
