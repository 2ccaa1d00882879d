// TZ rule strings as musl reads them (see musl_tz_string.h), musl 1.2.3
// to 1.2.6: getname, getoff, getrule, do_tzset's parse, __year_to_secs,
// rule_to_secs and __secs_to_zone's rules in src/time/__tz.c.
#include "musl_tz_string.h"

#include <limits.h>
#include <string.h>

namespace posix_tz {
namespace musl {
namespace {

// musl's TZNAME_MAX: the characters of a rule string's name it keeps.
const int longest_rule_name = 6;
// musl's average Gregorian year, for its first guess at an instant's year.
const seconds_t average_year = 31556952;
// A change with no time given is at 02:00.
const int default_time_of_day = 7200;

// The text musl parses, `size` characters at `text`, and where musl is in
// it: reading at or past `size` is reading outside it.  musl steps past the
// text's end at times (getrule skips a character, whatever it is), so the
// position is kept as a number, and a pointer is formed only inside.
struct text_cursor {
    const char* text;
    int64_t size;
    int64_t at;
    bool outside;
};

char char_at(text_cursor* c, int64_t i)
{
    if (i < 0 || i >= c->size - c->at) {
        c->outside = true;
        return '\0';
    }
    return c->text[c->at + i];
}

// Where musl is in the text, as a pointer: its end where musl has passed it.
const char* position(const text_cursor& c)
{
    return c.text + (c.at < c.size ? c.at : c.size);
}

bool is_digit(char c)
{
    return static_cast<unsigned>(c - '0') < 10u;
}

// musl's getint: decimal digits into an unsigned, wrapping, read as int.
int getint(text_cursor* c)
{
    unsigned x = 0;
    for (char d = char_at(c, 0); is_digit(d); d = char_at(c, 0)) {
        x = static_cast<unsigned>(d - '0') + 10u * x;
        ++c->at;
    }
    return static_cast<int>(x);
}

// musl's getoff: [+-]hh[:mm[:ss]] in seconds, in int arithmetic (wrapping
// here, where musl's overflow is undefined).
int getoff(text_cursor* c)
{
    bool negative = false;
    const char sign = char_at(c, 0);
    if (sign == '-' || sign == '+') {
        negative = sign == '-';
        ++c->at;
    }
    unsigned offset = 3600u * static_cast<unsigned>(getint(c));
    if (char_at(c, 0) == ':') {
        ++c->at;
        offset += 60u * static_cast<unsigned>(getint(c));
        if (char_at(c, 0) == ':') {
            ++c->at;
            offset += static_cast<unsigned>(getint(c));
        }
    }
    return static_cast<int>(negative ? 0u - offset : offset);
}

// musl's getrule: "Mm.w.d", "Jn" or "n", then "/time".  Between the
// numbers of Mm.w.d it skips one character, whatever it is.
void getrule(text_cursor* c, tz_rule* rule)
{
    const char form = char_at(c, 0);
    rule->date_form = form;
    if (form != 'M') {
        if (form == 'J')
            ++c->at;
        else
            rule->date_form = 0;
        rule->numbers[0] = getint(c);
    } else {
        for (int i = 0; i < 3; ++i) {
            ++c->at;
            rule->numbers[i] = getint(c);
        }
    }
    if (char_at(c, 0) == '/') {
        ++c->at;
        rule->time_of_day = getoff(c);
    } else {
        rule->time_of_day = default_time_of_day;
    }
}

// musl's getname: letters, or anything up to '>' after '<'; it keeps the
// first six characters.
abbreviation_text getname(text_cursor* c)
{
    int64_t i = 0;
    abbreviation_text name;
    if (char_at(c, 0) == '<') {
        ++c->at;
        for (char n = char_at(c, 0); n != '\0' && n != '>'; n = char_at(c, ++i)) {
        }
        name.text = position(*c);
        if (char_at(c, i) != '\0')
            ++c->at;
    } else {
        name.text = position(*c);
        while (static_cast<unsigned>((char_at(c, i) | 32) - 'a') < 26u)
            ++i;
    }
    c->at += i;
    name.length = static_cast<int>(i < longest_rule_name ? i : longest_rule_name);
    return name;
}

// a + b in int as musl's compiled code has it: wrapping, where C leaves
// the overflow undefined (a weekday read past INT_MAX by getint).
int wrapping_sum(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

// musl's days_in_month: the days of `month` (1-12), February's by the
// year's leap flag.
int days_in_month(int month, bool is_leap)
{
    if (month == 2)
        return 28 + (is_leap ? 1 : 0);
    return 30 + ((0xad5 >> (month - 1)) & 1);
}

// musl's rule_to_secs: the instant `rule` names in the year
// `years_since_1900` after 1900, on the clock the rule is read on; false
// where musl reads outside its month table.  As musl's, it takes the leap
// flag from __year_to_secs and never forms the calendar year in int.
bool rule_to_secs(const tz_rule& rule, int years_since_1900, seconds_t* change)
{
    static const int days_before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool is_leap = is_leap_year(years_since_1900 + year_t(1900));
    seconds_t t = rule_year_start(years_since_1900);
    if (rule.date_form != 'M') {
        unsigned x = static_cast<unsigned>(rule.numbers[0]);
        if (rule.date_form == 'J' && (static_cast<int>(x) < 60 || !is_leap))
            --x;
        t += static_cast<int>(86400u * x);
    } else {
        const int month = rule.numbers[0];
        int week = rule.numbers[1];
        const int weekday = rule.numbers[2];
        if (month < 1 || month > 12)
            return false;
        t += (days_before_month[month - 1] + (is_leap && month > 2 ? 1 : 0)) * seconds_per_day;
        // As musl has it, with C's remainder: before 1970, a negative
        // weekday, and a later day than the rule means.
        const int first_weekday = static_cast<int>((t + 4 * seconds_per_day) % (7 * seconds_per_day)) / 86400;
        int days = wrapping_sum(weekday, -first_weekday);
        if (days < 0)
            days += 7;
        if (week == 5 && wrapping_sum(days, 28) >= days_in_month(month, is_leap))
            week = 4;
        t += static_cast<int>(86400u * (static_cast<unsigned>(days) + 7u * (static_cast<unsigned>(week) - 1u)));
    }
    *change = t + rule.time_of_day;
    return true;
}

} // namespace

bool read_tz_string(const char* text, int64_t size, tz_rules* rules)
{
    text_cursor c = {text, size, 0, false};
    rules->standard_name = getname(&c);
    rules->standard_west = getoff(&c);
    rules->daylight_name = getname(&c);
    rules->daylight = rules->daylight_name.length > 0;
    if (rules->daylight) {
        const char next = char_at(&c, 0);
        if (next == '+' || next == '-' || is_digit(next))
            rules->daylight_west = getoff(&c);
        else // musl's dst_off is an int
            rules->daylight_west = static_cast<int>(static_cast<uint32_t>(rules->standard_west - 3600));
    } else {
        rules->daylight_west = static_cast<int>(rules->standard_west);
    }
    for (int i = 0; i < 2 && char_at(&c, 0) == ','; ++i) {
        ++c.at;
        getrule(&c, &rules->rule[i]);
    }
    return !c.outside;
}

bool reads_as_tz_string(const char* s, int64_t size)
{
    text_cursor c = {s, size, 0, false};
    const abbreviation_text name = getname(&c);
    const char next = char_at(&c, 0);
    const bool utc_or_gmt =
        name.length == 3 && (strncmp(name.text, "UTC", 3) == 0 || strncmp(name.text, "GMT", 3) == 0);
    return c.at != 0 && (next == '+' || next == '-' || is_digit(next) || utc_or_gmt);
}

seconds_t rule_year_start(int64_t years_since_1900)
{
    return days_from_civil(years_since_1900 + 1900, 1, 1) * seconds_per_day;
}

int64_t rule_year_since_1900(seconds_t instant)
{
    int64_t years_since_1900 = instant / average_year + 70;
    while (rule_year_start(years_since_1900) > instant)
        --years_since_1900;
    while (rule_year_start(years_since_1900 + 1) < instant)
        ++years_since_1900;
    return years_since_1900;
}

bool rule_changes_in_year(const tz_rules& rules, int64_t years_since_1900, seconds_t* to_standard,
                          seconds_t* to_daylight)
{
    if (years_since_1900 < INT_MIN || years_since_1900 > INT_MAX ||
        !rule_to_secs(rules.rule[0], static_cast<int>(years_since_1900), to_daylight) ||
        !rule_to_secs(rules.rule[1], static_cast<int>(years_since_1900), to_standard))
        return false;
    *to_daylight += rules.standard_west;
    *to_standard += rules.daylight_west;
    return true;
}

bool rule_type_at(const tz_rules& rules, seconds_t instant, zone_data_type* type)
{
    bool daylight = false;
    if (rules.daylight) {
        seconds_t to_daylight, to_standard;
        if (!rule_changes_in_year(rules, rule_year_since_1900(instant), &to_standard, &to_daylight))
            return false;
        daylight = to_daylight < to_standard ? instant >= to_daylight && instant < to_standard
                                             : !(instant >= to_standard && instant < to_daylight);
    }
    *type = {daylight ? -rules.daylight_west : -rules.standard_west,
             daylight ? rules.daylight_name : rules.standard_name};
    return true;
}

} // namespace musl
} // namespace posix_tz
