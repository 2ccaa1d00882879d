// The benchmark's yardstick: a program that prints 17 constant lines of the
// report's form and does nothing else, built with the report's flags.
#include <cstdio>

int main()
{
    const int zero = 0;
    std::printf("GetTimeZoneInformation returns %d,\n", zero);
    std::printf("DaylightDate.wYear is '%d'.\n", zero);
    std::printf("DaylightDate.wMonth is '%d'.\n", zero);
    std::printf("DaylightDate.wDay is '%d'.\n", zero);
    std::printf("DaylightDate.wHour is '%d'.\n", zero);
    std::printf("DaylightDate.wMinute is '%d'.\n", zero);
    std::printf("DaylightDate.wSecond is '%d'.\n", zero);
    std::printf("DaylightDate.wMilliseconds is '%d'.\n", zero);
    std::printf("DaylightDate.wDayOfWeek is '%d'.\n", zero);
    std::printf("StandardDate.wYear is '%d'.\n", zero);
    std::printf("StandardDate.wMonth is '%d'.\n", zero);
    std::printf("StandardDate.wDay is '%d'.\n", zero);
    std::printf("StandardDate.wHour is '%d'.\n", zero);
    std::printf("StandardDate.wMinute is '%d'.\n", zero);
    std::printf("StandardDate.wSecond is '%d'.\n", zero);
    std::printf("StandardDate.wMilliseconds is '%d'.\n", zero);
    std::printf("StandardDate.wDayOfWeek is '%d'.\n", zero);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
