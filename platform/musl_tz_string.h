// POSIX TZ rule strings as musl reads them, in src/time/__tz.c of musl
// 1.2.3 to 1.2.6 (getname, getoff, getrule and do_tzset's parse; a year's
// changes as rule_to_secs and __secs_to_zone compute them), checking
// little, in int arithmetic where musl uses int: they say where musl's
// offset can change when TZ is a rule string or a zone file's footer.
// musl's alone: glibc reads them otherwise (glibc_tz_string.h).  The
// offsets themselves are always asked of the C library.
#ifndef MUSL_TZ_STRING_H
#define MUSL_TZ_STRING_H

#include "civil_time.h"
#include "zone_reading.h"

namespace posix_tz {
namespace musl {

// One of musl's two rules, r0 or r1, an int[5] as its getrule leaves it:
// the date's form, three numbers, the time.  Names and offsets musl keeps
// apart from them (tz_rules).
struct tz_rule {
    int date_form;   // 'M', 'J', or 0 for a day counted from 0
    int numbers[3];  // Mm.w.d: month, week, weekday; Jn and n: the day, first
    int time_of_day; // seconds, as musl's getoff reads them (int arithmetic)
};

// What musl keeps of a rule string: __timezone and dst_off, the seconds
// west of UTC of standard and daylight time; __daylight; the two names
// (std_name, dst_name), at most six characters each (musl's TZNAME_MAX);
// and its two rules, the dates daylight time starts and ends.  Of a zone
// file without a footer, musl keeps its types' offsets and names instead
// (rules_from_types in musl_zone.cpp, with musl's quirks), the names as
// long as the file has them.
struct tz_rules {
    long standard_west;
    long daylight_west;
    bool daylight;
    abbreviation_text standard_name, daylight_name;
    tz_rule rule[2];
};

// Reads the rule string of `size` characters at `text` as musl's do_tzset
// parses it; false where musl reads past them.
bool read_tz_string(const char* text, int64_t size, tz_rules* rules);

// True if musl's do_tzset parses the value it reads of TZ, `size`
// characters at `s` with its '\0', as a rule string rather than a file's
// name: its leading name is followed by a sign or a digit, or is "UTC" or
// "GMT".
bool reads_as_tz_string(const char* s, int64_t size);

// musl counts a rule year, as tm_year does, in years since 1900: a
// calendar year is 1900 more.

// 1 January 00:00 UTC of the year `years_since_1900` after 1900, as
// musl's __year_to_secs gives it.
seconds_t rule_year_start(int64_t years_since_1900);

// The year of `instant`, in years since 1900, that musl's __secs_to_zone
// takes the rules of: its first guess, corrected, where at the first
// second of a year the guess may stay on the year before.
int64_t rule_year_since_1900(seconds_t instant);

// The instants musl's two rules take effect in its rule year
// `years_since_1900`, as __secs_to_zone computes them: daylight time at
// *to_daylight, standard time at *to_standard; false where rule_to_secs
// reads outside its month table or the year is beyond an int.
bool rule_changes_in_year(const tz_rules& rules, int64_t years_since_1900, seconds_t* to_standard,
                          seconds_t* to_daylight);

// The rules' local time type at `instant`, as musl's __secs_to_zone gives
// it, comparing the instant with the changes of its rule year; false where
// rule_changes_in_year fails.
bool rule_type_at(const tz_rules& rules, seconds_t instant, zone_data_type* type);

} // namespace musl
} // namespace posix_tz

#endif
