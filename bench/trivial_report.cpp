// The benchmark's yardstick: a program that prints 17 constant lines of the
// report's form and does nothing else, built with the report's flags.
#include <stdio.h> // the C library's own, as the report uses: the musl build has no C++ headers

int main()
{
    const int zero = 0;
    printf("GetTimeZoneInformation returns %d,\n", zero);
    printf("DaylightDate.wYear is '%d'.\n", zero);
    printf("DaylightDate.wMonth is '%d'.\n", zero);
    printf("DaylightDate.wDay is '%d'.\n", zero);
    printf("DaylightDate.wHour is '%d'.\n", zero);
    printf("DaylightDate.wMinute is '%d'.\n", zero);
    printf("DaylightDate.wSecond is '%d'.\n", zero);
    printf("DaylightDate.wMilliseconds is '%d'.\n", zero);
    printf("DaylightDate.wDayOfWeek is '%d'.\n", zero);
    printf("StandardDate.wYear is '%d'.\n", zero);
    printf("StandardDate.wMonth is '%d'.\n", zero);
    printf("StandardDate.wDay is '%d'.\n", zero);
    printf("StandardDate.wHour is '%d'.\n", zero);
    printf("StandardDate.wMinute is '%d'.\n", zero);
    printf("StandardDate.wSecond is '%d'.\n", zero);
    printf("StandardDate.wMilliseconds is '%d'.\n", zero);
    printf("StandardDate.wDayOfWeek is '%d'.\n", zero);
    return fflush(stdout) == 0 ? 0 : 1;
}
