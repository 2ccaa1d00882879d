// POSIX TZ rule strings as glibc 2.36 to 2.43 reads them, in time/tzset.c
// (see glibc_tz_string.h).
//
// glibc reads numbers with sscanf's "%hu" (leading white space and a sign
// allowed, the value cut to 16 bits), clamps an offset to 24:59:59, keeps
// whatever a rule cut short had already set, and computes a year's changes
// in int arithmetic, with every year before 1971 counted from 1 January
// 1970.  Each of these is mirrored here, since each moves an instant.
#include "glibc_tz_string.h"

#include <limits.h>

namespace posix_tz {
namespace glibc {

namespace {

const int standard = 0;
const int daylight = 1;

// glibc's clamps on an offset's parts.
const unsigned longest_offset_hours = 24;
const unsigned longest_offset_minutes = 59;
const unsigned longest_offset_seconds = 59;

// glibc's default: a change at 02:00, and the United States' rules.
const int default_time_of_day = static_cast<int>(2 * seconds_per_hour); // 02:00
const tz_rule us_start = {{nullptr, 0}, month_week_day, 3, 2, 0, default_time_of_day, 0, true};
const tz_rule us_end = {{nullptr, 0}, month_week_day, 11, 1, 0, default_time_of_day, 0, true};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// sscanf's "%hu": white space, a sign, digits, read as strtoul reads them
// (a minus negates, an overflow saturates) and cut to 16 bits.  Returns
// the character after the number, or null if there is none.
const char* scan_unsigned_short(const char* p, unsigned short* value)
{
    while (is_space(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    if (!is_digit(*p))
        return nullptr;
    unsigned long long number = 0;
    bool overflow = false;
    for (; is_digit(*p); ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        overflow = overflow || number > (ULLONG_MAX - digit) / 10;
        number = number * 10 + digit;
    }
    if (overflow)
        number = ULLONG_MAX;
    else if (negative)
        number = 0 - number;
    *value = static_cast<unsigned short>(number);
    return p;
}

// sscanf(p, "%hu%n:%hu%n:%hu%n", ...): up to three numbers between
// colons.  Returns how many were read; *consumed counts the characters up
// to the last of them.
int scan_clock(const char* p, unsigned short* hours, unsigned short* minutes, unsigned short* seconds, int* consumed)
{
    unsigned short* parts[] = {hours, minutes, seconds};
    const char* at = p;
    int read = 0;
    for (unsigned short* part : parts) {
        if (read > 0 && *at++ != ':')
            break;
        const char* end = scan_unsigned_short(at, part);
        if (end == nullptr)
            break;
        at = end;
        *consumed = static_cast<int>(at - p);
        ++read;
    }
    return read;
}

// glibc's parse_tzname: three or more letters, or three or more letters,
// digits and signs between '<' and '>'.
bool parse_tzname(const char** tz, tz_rule* rule)
{
    const char* start = *tz;
    const char* p = start;
    while (is_letter(*p))
        ++p;
    if (p - start < 3) {
        p = *tz;
        if (*p++ != '<')
            return false;
        start = p;
        while (is_letter(*p) || is_digit(*p) || *p == '+' || *p == '-')
            ++p;
        if (*p != '>' || p - start < 3)
            return false;
        rule->name = {start, static_cast<int>(p - start)};
        *tz = p + 1;
        return true;
    }
    rule->name = {start, static_cast<int>(p - start)};
    *tz = p;
    return true;
}

// glibc's parse_offset: [+-]hh[:mm[:ss]], west of UTC when unsigned or
// '+'.  A daylight offset that cannot be read is an hour ahead of standard.
bool parse_offset(const char** tz, int which, tz_rules* rules)
{
    const char* p = *tz;
    if (which == standard && *p != '+' && *p != '-' && !is_digit(*p))
        return false;
    long sign = -1;
    if (*p == '+' || *p == '-')
        sign = *p++ == '-' ? 1 : -1;
    *tz = p;
    unsigned short hours = 0, minutes = 0, seconds = 0;
    int consumed = 0;
    if (scan_clock(p, &hours, &minutes, &seconds, &consumed) > 0) {
        const unsigned h = hours < longest_offset_hours ? hours : longest_offset_hours;
        const unsigned m = minutes < longest_offset_minutes ? minutes : longest_offset_minutes;
        const unsigned s = seconds < longest_offset_seconds ? seconds : longest_offset_seconds;
        rules->rule[which].utc_offset = sign * static_cast<long>(h * seconds_per_hour + m * seconds_per_minute + s);
    } else if (which == standard) {
        rules->rule[standard].utc_offset = 0;
        return false;
    } else {
        rules->rule[daylight].utc_offset = rules->rule[standard].utc_offset + seconds_per_hour;
    }
    *tz = p + consumed;
    return true;
}

// glibc's parse_rule: ",date[/time]", where a missing date is the
// default's.  What was set before a failure stays set, as in glibc.
bool parse_rule(const char** tz, int which, tz_rules* rules)
{
    tz_rule* r = &rules->rule[which];
    const char* p = *tz;
    p += *p == ',';
    if (*p == 'J' || is_digit(*p)) {
        r->date_form = *p == 'J' ? julian_1 : julian_0;
        if (r->date_form == julian_1 && !is_digit(*++p))
            return false;
        unsigned long day = 0;
        for (; is_digit(*p); ++p) {
            day = day * 10 + static_cast<unsigned long>(*p - '0');
            if (day > 365)
                return false; // as strtoul's overflow: out of range
        }
        if (r->date_form == julian_1 && day == 0)
            return false;
        r->day = static_cast<unsigned short>(day);
    } else if (*p == 'M') {
        r->date_form = month_week_day;
        unsigned short* parts[] = {&r->month, &r->week, &r->day};
        const char* at = p + 1;
        for (int i = 0; i < 3; ++i) {
            if (i > 0 && *at++ != '.')
                return false;
            at = scan_unsigned_short(at, parts[i]);
            if (at == nullptr)
                return false;
        }
        if (r->month < 1 || r->month > 12 || r->week < 1 || r->week > 5 || r->day > 6)
            return false;
        p = at;
    } else if (*p == '\0') {
        const tz_rule& usual = which == standard ? us_start : us_end;
        r->date_form = usual.date_form;
        r->month = usual.month;
        r->week = usual.week;
        r->day = usual.day;
    } else {
        return false;
    }

    if (*p != '\0' && *p != '/' && *p != ',')
        return false;
    if (*p == '/') {
        ++p;
        if (*p == '\0')
            return false;
        const bool negative = *p == '-';
        p += negative;
        unsigned short hours = 2, minutes = 0, seconds = 0;
        int consumed = 0;
        scan_clock(p, &hours, &minutes, &seconds, &consumed);
        p += consumed;
        // glibc's int: at most 65535 hours and change, well inside one.
        r->time_of_day =
            static_cast<int>((negative ? -1 : 1) * (hours * seconds_per_hour + minutes * seconds_per_minute + seconds));
    } else {
        r->time_of_day = default_time_of_day;
    }
    r->complete = true;
    *tz = p;
    return true;
}

// glibc's __mon_yday: days before each month, and in the year.
const unsigned short days_before_month[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// glibc's compute_change: the instant `rule` takes effect in `year`.
bool compute_change(const tz_rule& rule, int64_t year, seconds_t* change)
{
    // glibc caches a change by year, and a rule that was never read whole
    // starts with the cache claiming year 0: what it gives then depends
    // on which years were asked before.
    if (year < INT_MIN + 1900 || year > INT_MAX || (year == 0 && !rule.complete))
        return false;
    // 1 January 00:00 UTC, counted in days in int arithmetic as glibc
    // does (it wraps only in years far beyond any zone data); any year
    // before 1971 counts from 1970.
    seconds_t t = 0;
    if (year > 1970) {
        const int64_t days = (year - 1970) * 365 + ((year - 1) / 4 - 1970 / 4) - ((year - 1) / 100 - 1970 / 100) +
                             ((year - 1) / 400 - 1970 / 400);
        t = static_cast<int32_t>(static_cast<uint32_t>(days)) * seconds_per_day;
    }
    const int leap = is_leap_year(year) ? 1 : 0;
    switch (rule.date_form) {
    case julian_1:
        t += (static_cast<seconds_t>(rule.day) - 1) * seconds_per_day;
        if (rule.day >= 60 && leap)
            t += seconds_per_day;
        break;
    case julian_0:
        t += static_cast<seconds_t>(rule.day) * seconds_per_day;
        break;
    default: {
        if (rule.month < 1 || rule.month > 12)
            return false; // glibc would read outside its month table
        const unsigned short* month_start = &days_before_month[leap][rule.month - 1];
        t += month_start[0] * seconds_per_day;
        // Zeller's congruence, as glibc writes it, for the weekday of the
        // month's first day.
        const int64_t march_based_month = (rule.month + 9) % 12 + 1;
        const int64_t y = rule.month <= 2 ? year - 1 : year;
        const int64_t century = y / 100;
        const int64_t year_of_century = y % 100;
        int64_t first_weekday = ((26 * march_based_month - 2) / 10 + 1 + year_of_century + year_of_century / 4 +
                                 century / 4 - 2 * century) %
                                7;
        if (first_weekday < 0)
            first_weekday += 7;
        int64_t day = rule.day - first_weekday;
        if (day < 0)
            day += 7;
        const int64_t days_in_month = month_start[1] - month_start[0];
        for (unsigned i = 1; i < rule.week; ++i) {
            if (day + 7 >= days_in_month)
                break;
            day += 7;
        }
        t += day * seconds_per_day;
        break;
    }
    }
    *change = t - rule.utc_offset + rule.time_of_day;
    return true;
}

// The changes of `year`, computed once while the year keeps its slot, as
// glibc's compute_change keeps the last year's; null where glibc cannot
// compute them.
const year_changes* changes_of_year(const tz_rules& rules, int64_t year)
{
    year_changes& slot = rules.kept[static_cast<uint64_t>(year) % years_kept];
    if (slot.computed && slot.year == year)
        return &slot;
    slot.computed = compute_change(rules.rule[standard], year, &slot.to_daylight) &&
                    compute_change(rules.rule[daylight], year, &slot.to_standard);
    if (!slot.computed)
        return nullptr;
    slot.year = year;
    slot.year_start = days_from_civil(year, 1, 1) * seconds_per_day;
    slot.next_year_start = days_from_civil(year + 1, 1, 1) * seconds_per_day;
    return &slot;
}

} // namespace

int64_t utc_year(seconds_t instant)
{
    return civil_from_days(floor_div(instant, seconds_per_day)).year;
}

void read_tz_string(const char* tz, tz_rules* rules)
{
    *rules = tz_rules();
    rules->rule[standard].name = rules->rule[daylight].name = {"", 0};
    if (!parse_tzname(&tz, &rules->rule[standard]) || !parse_offset(&tz, standard, rules))
        return;
    if (*tz == '\0') {
        rules->rule[daylight].name = rules->rule[standard].name;
        rules->rule[daylight].utc_offset = rules->rule[standard].utc_offset;
        return;
    }
    if (parse_tzname(&tz, &rules->rule[daylight])) {
        parse_offset(&tz, daylight, rules);
        rules->wants_default_rules = *tz == '\0' || (tz[0] == ',' && tz[1] == '\0');
    }
    if (parse_rule(&tz, standard, rules))
        parse_rule(&tz, daylight, rules);
}

bool rule_changes_in_year(const tz_rules& rules, int64_t year, seconds_t* to_standard, seconds_t* to_daylight)
{
    const year_changes* changes = changes_of_year(rules, year);
    if (changes == nullptr)
        return false;
    *to_standard = changes->to_standard;
    *to_daylight = changes->to_daylight;
    return true;
}

bool rule_type_at(const tz_rules& rules, seconds_t instant, zone_data_type* type)
{
    const year_changes* changes = nullptr;
    for (const year_changes& kept : rules.kept)
        if (kept.computed && instant >= kept.year_start && instant < kept.next_year_start)
            changes = &kept;
    if (changes == nullptr)
        changes = changes_of_year(rules, utc_year(instant));
    if (changes == nullptr)
        return false;
    // glibc's test for the southern hemisphere: daylight time across the
    // new year.
    bool daylight_time;
    if (changes->to_daylight > changes->to_standard)
        daylight_time = instant < changes->to_standard || instant >= changes->to_daylight;
    else
        daylight_time = instant >= changes->to_daylight && instant < changes->to_standard;
    const tz_rule& rule = rules.rule[daylight_time ? daylight : standard];
    *type = {rule.utc_offset, rule.name};
    return true;
}

bool tz_string_may_want_default_rules(const char* tz)
{
    // Past the standard time's name and offset, a string that ends names
    // no daylight time.
    if (*tz == '<') {
        while (*tz != '\0' && *tz != '>')
            ++tz;
        tz += *tz == '>';
    } else {
        while (is_letter(*tz))
            ++tz;
    }
    // The offset's characters are among those from '+' to ':', none of
    // them a letter or '<', which a daylight time's name starts with.
    while (static_cast<unsigned char>(*tz - '+') <= ':' - '+')
        ++tz;
    if (*tz == '\0')
        return false;
    // By hand, not strchr: each function the program imports costs it a
    // symbol lookup at start-up.
    while (*tz != '\0' && *tz != ',')
        ++tz;
    return *tz == '\0' || tz[1] == '\0';
}

} // namespace glibc
} // namespace posix_tz
