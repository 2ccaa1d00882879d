// A scripted GetTimeZoneInformation, linked with the real main in place of
// the platform's.  SCRIPTED_TIME_ZONE holds the status and then the sixteen
// SYSTEMTIME members in record order, DaylightDate first:
//   "status yr mo dow day hr min sec ms  yr mo dow day hr min sec ms"
#include <cstdio>
#include <cstdlib>

#include "time_zone_api.h"

static void set_members(SYSTEMTIME* st, const unsigned long* v)
{
    st->wYear = static_cast<WORD>(v[0]);
    st->wMonth = static_cast<WORD>(v[1]);
    st->wDayOfWeek = static_cast<WORD>(v[2]);
    st->wDay = static_cast<WORD>(v[3]);
    st->wHour = static_cast<WORD>(v[4]);
    st->wMinute = static_cast<WORD>(v[5]);
    st->wSecond = static_cast<WORD>(v[6]);
    st->wMilliseconds = static_cast<WORD>(v[7]);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    const char* script = std::getenv("SCRIPTED_TIME_ZONE");
    unsigned long status = 0;
    unsigned long v[16];
    if (script == nullptr || std::sscanf(script, "%lu %lu %lu %lu %lu %lu %lu %lu %lu %lu %lu %lu %lu %lu %lu %lu %lu",
                                         &status, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                                         &v[10], &v[11], &v[12], &v[13], &v[14], &v[15]) != 17)
        std::abort();
    set_members(&tzi->DaylightDate, v);
    set_members(&tzi->StandardDate, v + 8);
    return static_cast<DWORD>(status);
}
