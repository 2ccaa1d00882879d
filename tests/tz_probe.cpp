// With --scan-step, prints the layer's sampling steps in seconds, before
// 1970 and from 1970 on.  Otherwise
// reads lines "INSTANT TZ" from standard input (TZ "-" for unset) and prints
// for each the host layer's record at that instant under that TZ:
//   status Bias StandardBias DaylightBias
//   DaylightDate's 8 members, StandardDate's 8 members (record order)
//   StandardName DaylightName
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "posix_time_zone.h"

static std::string narrow(const WCHAR* name)
{
    std::string s;
    for (; *name != 0; ++name)
        s += static_cast<char>(*name);
    return s.empty() ? "-" : s;
}

static void print_members(const SYSTEMTIME& st)
{
    std::printf(" %u %u %u %u %u %u %u %u", st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute,
                st.wSecond, st.wMilliseconds);
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--scan-step") == 0) {
        std::printf("%lld %lld\n", static_cast<long long>(time_zone_scan_step_before_1970),
                    static_cast<long long>(time_zone_scan_step));
        return 0;
    }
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
        const DWORD status = GetTimeZoneInformationAt(static_cast<std::time_t>(instant), &tzi);
        std::printf("%d %ld %ld %ld", static_cast<int>(status), static_cast<long>(tzi.Bias),
                    static_cast<long>(tzi.StandardBias), static_cast<long>(tzi.DaylightBias));
        print_members(tzi.DaylightDate);
        print_members(tzi.StandardDate);
        std::printf(" %s %s\n", narrow(tzi.StandardName).c_str(), narrow(tzi.DaylightName).c_str());
    }
    return 0;
}
