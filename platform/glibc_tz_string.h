// POSIX TZ rule strings ("EST5EDT,M3.2.0,M11.1.0") as glibc reads them, in
// time/tzset.c of glibc 2.36 to 2.43, defaults and quirks included: they say
// where glibc's offset can change when TZ is a rule string or a zone file's
// footer.  glibc's alone: musl reads them otherwise (musl_tz_string.h).  The
// offsets themselves are always asked of the C library.
#ifndef GLIBC_TZ_STRING_H
#define GLIBC_TZ_STRING_H

#include "civil_time.h"
#include "zone_reading.h"

namespace posix_tz {
namespace glibc {

// One of glibc's two rules, its tz_rule (name, offset, type, m, n, d,
// secs).  As in glibc, rule 0 holds standard time's name and offset and
// the date daylight time starts; rule 1 daylight time's name and offset
// and the date it ends.
struct tz_rule {
    abbreviation_text name;
    int date_form;                   // julian_0, julian_1 or month_week_day below
    unsigned short month, week, day; // Mm.w.d, d the weekday; Jn and n, the day
    int time_of_day;                 // seconds after midnight on the day, may be negative or past 24 h
    long utc_offset;                 // seconds east of UTC
    bool complete;                   // the date was read whole; a rule cut short keeps what glibc kept
};

const int julian_0 = 0;       // "n": days from 1 January, 0-365, leap days counted
const int julian_1 = 1;       // "Jn": 1-365, 29 February never counted
const int month_week_day = 2; // "Mm.w.d"

// The two changes of one UTC year.
struct year_changes {
    bool computed; // the slot holds `year`'s changes
    int64_t year;
    seconds_t year_start, next_year_start; // its first second, and the next year's
    seconds_t to_standard, to_daylight;
};

// Years whose changes are kept, each in the slot of its year (as an
// unsigned number) modulo this: a record's questions go back and forth
// between its year and the years on either side.  (glibc keeps one, the
// year its rules were last computed for; with one or two here, each of
// those years would be computed again and again.)
const int years_kept = 3;

struct tz_rules {
    tz_rule rule[2]; // standard, daylight
    mutable year_changes kept[years_kept];
    // The string names a daylight time but gives no rules (or just ","):
    // glibc then takes the changes from the zone data's "posixrules" file,
    // if it reads one with two types or more; `rule` holds the defaults,
    // M3.2.0,M11.1.0, that it uses otherwise.
    bool wants_default_rules;
};

// Reads `tz` as glibc's __tzset_parse_tz does, as far as glibc reads it.
void read_tz_string(const char* tz, tz_rules* rules);

// False where `tz` surely wants no default rules, without parsing it: it
// ends after a standard time, or has a ',' with text after it, which no
// name or offset holds.  True where only read_tz_string can tell.
bool tz_string_may_want_default_rules(const char* tz);

// The UTC year of `instant`: glibc computes a rule's changes by it.
int64_t utc_year(seconds_t instant);

// The instants at which glibc's two rules take effect in `year`, a year of
// UTC, as glibc's compute_change computes them; false where glibc cannot (a
// year beyond its int, a month outside 1-12, which glibc looks up outside
// its table, or year 0 for a rule not read whole, where glibc's answer may
// depend on the years asked before).
bool rule_changes_in_year(const tz_rules& rules, int64_t year, seconds_t* to_standard, seconds_t* to_daylight);

// The rules' type at `instant`, as glibc's __tz_compute gives it: the name
// and offset of the rule in force by the changes of the instant's UTC year;
// false where rule_changes_in_year fails.
bool rule_type_at(const tz_rules& rules, seconds_t instant, zone_data_type* type);

} // namespace glibc
} // namespace posix_tz

#endif
