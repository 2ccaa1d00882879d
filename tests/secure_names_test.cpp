// The names glibc refuses to read as zone files in a set-user-ID or
// otherwise secure process, where no test of an ordinary process can see
// the difference: only for these does the layer ask whether the process
// is secure (and then draws no map).  The table is glibc's check in
// time/tzfile.c, case by case.
#include <gtest/gtest.h>

#include "zone_map.h"

#if defined(__GLIBC__)

namespace {

struct name_case {
    const char* name;
    bool refused;
};

TEST(SecureProcess, RefusesWhatGlibcRefuses)
{
    const name_case cases[] = {
        {"America/New_York", false},
        {"Universal", false},
        {"EST5EDT", false},
        {"/etc/localtime", false},
        {"/usr/share/zoneinfo/Asia/Tokyo", false},
        {"/usr/share/zoneinfo", false},
        {"/usr/share/zoneinfoX/Tokyo", false}, // glibc compares the directory as a prefix
        {"/etc/localtime2", true},
        {"/etc/localtim", true},
        {"/tmp/zone", true},
        {"/", true},
        {"../etc/shadow", true},
        {"Asia/../Tokyo", true},
        {"/usr/share/zoneinfo/../../../etc/shadow", true},
        {"..", false},
        {"a..b/c", false},
        {"a../b", true},
    };
    for (const name_case& c : cases)
        EXPECT_EQ(posix_tz::glibc::refuses_in_secure_process(c.name), c.refused) << c.name;
}

} // namespace

#endif
