// The Windows time-zone query, as the report uses it.
//
// On Windows this is <windows.h> itself.  Elsewhere the same names are
// declared here, with the platform's sizes and member order, and
// GetTimeZoneInformation is provided by the host layer, which builds the
// record from the C library's own view of local time.
#ifndef TIME_ZONE_API_H
#define TIME_ZONE_API_H

#ifdef _WIN32

#include <windows.h>

#else

#include <stdint.h>

typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef char16_t WCHAR;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;       // in a transition rule: occurrence 1-5, 5 = last
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias; // minutes; UTC = local time + Bias
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate; // change back to standard time
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate; // change to daylight time
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

// The record for the current instant.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

#endif

#endif
