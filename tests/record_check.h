// What every record must satisfy whatever the zone, for the fuzz target,
// which cannot know the zone's rules.
#ifndef TESTS_RECORD_CHECK_H
#define TESTS_RECORD_CHECK_H

#include <string>

#include "time_zone_api.h"

// "" if the status and the two rules fit together, else what is wrong:
// status 1 or 2 with both rules set and every member in range (wYear and
// wMilliseconds 0, a month, a weekday, an occurrence 1-5, a time of day);
// status 0 or -1 with both rules zero; no other status.  tzoracle.py's
// check_rules holds the same rule for the Python tests.
std::string check_rules(long status, const SYSTEMTIME& daylight, const SYSTEMTIME& standard);

// The day of the month on which Windows puts rule `rule` in `year`: the
// wDay-th wDayOfWeek of wMonth, the last one if there are fewer.
int windows_day(long year, const SYSTEMTIME& rule);

#endif
