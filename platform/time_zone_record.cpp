// The record rules: classify the year's changes, then build the rules, the
// names, the biases and the status.
//
//  - Standard time is the lower of the year's offsets and daylight time the
//    higher, whatever the zone data flags as DST (Europe/Dublin flags its
//    winter as DST; Windows does not).  With three or more offsets, every
//    offset above the lowest counts as daylight time and the highest gives
//    DaylightBias.
//  - DaylightDate is the wall-clock moment of the change into daylight time
//    read on the standard clock, StandardDate that of the change out of it
//    read on the daylight clock, to the second.
//  - More changes than one pair of rules can show: the outer envelope of
//    daylight time.  A year that starts in standard time: the first change
//    into it and the last change out of it; one that starts and ends in
//    daylight time: the last change into it and the first out of it.  A
//    year that starts and ends in different states gives the missing rule
//    as the first instant of the year: 1 January, 00:00.
#include "time_zone_record.h"

namespace posix_tz {

namespace {

// The year's standard (lowest) and daylight (highest) offsets.
struct year_offsets {
    long standard;
    long daylight;
};

// The changes that make up the two rules; null where the year's first
// instant stands in.
struct changes_for_rules {
    const offset_change* into_daylight;
    const offset_change* out_of_daylight;
};

// A rule's day as Windows counts it: the month, the weekday, and which
// occurrence of that weekday in the month (5 = the last).
struct day_in_month {
    unsigned month;
    unsigned weekday;
    unsigned occurrence;
};

const unsigned days_per_week = 7;
const unsigned minutes_per_hour = 60;

// A rule's occurrence of its weekday: the 4th is the month's last in a
// month with no 5th, and Windows' 5 means "the last" in every month.
const unsigned fourth_occurrence = 4;
const unsigned last_occurrence = 5;

// How many years away, at most, last_week_occurrence looks for one in
// which the month has a 5th such weekday.  A month of 30 or 31 days has
// one within 6 years; February only in a leap year that starts it on that
// weekday: up to 40 years away, across 2100, which is not a leap year.
const year_t farthest_year_apart = 40;

year_offsets classify_offsets(const offset_change* changes, int count)
{
    year_offsets o = {changes[0].before.utc_offset, changes[0].before.utc_offset};
    for (int i = 0; i < count; ++i) {
        o.standard = changes[i].after.utc_offset < o.standard ? changes[i].after.utc_offset : o.standard;
        o.daylight = changes[i].after.utc_offset > o.daylight ? changes[i].after.utc_offset : o.daylight;
    }
    return o;
}

// Into daylight time: from the standard offset to any higher one; out of
// it: back to the standard offset.  Changes between two higher offsets
// stay inside daylight time.
changes_for_rules pick_rule_changes(const offset_change* changes, int count, long standard)
{
    const offset_change* first_up = nullptr;
    const offset_change* last_up = nullptr;
    const offset_change* first_down = nullptr;
    const offset_change* last_down = nullptr;
    for (int i = 0; i < count; ++i) {
        if (changes[i].before.utc_offset == standard) {
            first_up = first_up != nullptr ? first_up : &changes[i];
            last_up = &changes[i];
        } else if (changes[i].after.utc_offset == standard) {
            first_down = first_down != nullptr ? first_down : &changes[i];
            last_down = &changes[i];
        }
    }
    const bool starts_in_daylight = changes[0].before.utc_offset != standard;
    const bool ends_in_daylight = changes[count - 1].after.utc_offset != standard;
    changes_for_rules r;
    if (!starts_in_daylight) {
        r.into_daylight = first_up;
        r.out_of_daylight = ends_in_daylight ? nullptr : last_down;
    } else {
        r.into_daylight = ends_in_daylight ? last_up : nullptr;
        r.out_of_daylight = ends_in_daylight ? first_down : last_down;
    }
    return r;
}

// The abbreviation of `offset` in the latest change into or out of it.
const char* abbreviation_of(const offset_change* changes, int count, long offset)
{
    for (int i = count - 1; i >= 0; --i) {
        if (changes[i].after.utc_offset == offset)
            return changes[i].after.abbreviation;
        if (changes[i].before.utc_offset == offset)
            return changes[i].before.abbreviation;
    }
    return "";
}

// Finds the instant at which the C library's clock, read on a clock
// `clock_offset` seconds east of UTC, shows `clock_time`: *instant, and the
// C library's local time there, *type.  The instant is the clock time less
// the clock's offset, unless the C library's clock runs apart from the
// instant by leap seconds: its own clock fields then say by how much, and
// the instant is moved by that, again while the correction at the instant
// moved to is another.  The corrections are finitely many, so the moves
// either end on the clock time or come round to an instant already asked
// (Brent's cycle detection): the clock then skips the clock time, or the
// table is out of order and does not reach it from here.  False where it is
// not found, or an instant cannot be converted.
bool find_clock_time(const local_time_source& source, seconds_t clock_time, long clock_offset, seconds_t* instant,
                     local_time_type* type)
{
    *instant = clock_time - clock_offset;
    seconds_t marked = *instant;
    long steps_since_mark = 0;
    long steps_to_next_mark = 1;
    for (;;) {
        if (!local_time_at(source, *instant, type))
            return false;
        const seconds_t on_clock = type->clock - type->utc_offset + clock_offset;
        if (on_clock == clock_time)
            return true;
        *instant += clock_time - on_clock;
        if (*instant == marked)
            return false;
        if (++steps_since_mark == steps_to_next_mark) {
            marked = *instant;
            steps_since_mark = 0;
            steps_to_next_mark *= 2;
        }
    }
}

// True if the C library's offset changes from `before` to `after` exactly
// when a clock `clock_offset` seconds east of UTC shows `clock_time`.  The
// C library is asked, not the zone data the layer read: that file may have
// been replaced since the C library read its own (a tzdata upgrade renames
// new files into place), and outside the year's window nothing would
// show it.  The clock time itself is asked first: where the offset there is
// not yet `after`, one conversion rules it out.
bool offset_changes_at_clock_time(const local_time_source& source, seconds_t clock_time, long clock_offset, long before,
                                  long after)
{
    seconds_t instant;
    local_time_type type, previous;
    return find_clock_time(source, clock_time, clock_offset, &instant, &type) && type.utc_offset == after &&
           local_time_at(source, instant - 1, &previous) && previous.utc_offset == before;
}

// The same, the second before the clock time asked first: where the offset
// there is no longer `before` (a rule that changed a week earlier), one
// conversion rules it out.
bool offset_changes_at_clock_time_second_before_first(const local_time_source& source, seconds_t clock_time,
                                                      long clock_offset, long before, long after)
{
    seconds_t instant;
    local_time_type type, next;
    return find_clock_time(source, clock_time - 1, clock_offset, &instant, &type) && type.utc_offset == before &&
           local_time_at(source, instant + 1, &next) && next.utc_offset == after;
}

// The 5th `day.weekday` of the month `day.month` in `year`, at
// `time_of_day`, as seconds since 1970-01-01 00:00 on the clock, into
// *fifth; false if the month has no 5th such weekday that year.
bool fifth_weekday(year_t year, const day_in_month& day, seconds_t time_of_day, seconds_t* fifth)
{
    const days_t first_of_month = days_from_civil(year, day.month, 1);
    const unsigned first = 1 + (day.weekday + days_per_week - weekday_from_days(first_of_month)) % days_per_week;
    if (first + fourth_occurrence * days_per_week > days_in_month(year, day.month))
        return false;
    *fifth = (first_of_month + (first - 1) + fourth_occurrence * days_per_week) * seconds_per_day + time_of_day;
    return true;
}

// How many years from `year`, in the direction `step` (1: later, -1:
// earlier), the nearest year is in which the month has a 5th such weekday,
// whose clock time at `time_of_day` goes into *fifth; 0 if there is none
// within `farthest` years.
year_t years_to_fifth_weekday(year_t year, const day_in_month& day, seconds_t time_of_day, year_t step, year_t farthest,
                              seconds_t* fifth)
{
    for (year_t distance = 1; distance <= farthest; ++distance)
        if (fifth_weekday(year + step * distance, day, time_of_day, fifth))
            return distance;
    return 0;
}

// Which occurrence the change stands for in a year whose month has a 5th
// such weekday, read `fifth`: 5 if it lands on that 5th, 4 if a week
// earlier, 0 if on neither (the zone had another rule then).  The 5th is
// asked first, most such rules being "the last", and from the second
// before it: a rule on the 4th has changed the offset by then.  The 4th is
// asked at its clock time first: in a year that decides nothing, the offset
// has most often not changed there yet.
unsigned occurrence_in_year(const local_time_source& source, seconds_t fifth, long clock_offset, long before,
                            long after)
{
    if (offset_changes_at_clock_time_second_before_first(source, fifth, clock_offset, before, after))
        return last_occurrence;
    const seconds_t fourth = fifth - days_per_week * seconds_per_day;
    if (offset_changes_at_clock_time(source, fourth, clock_offset, before, after))
        return fourth_occurrence;
    return 0;
}

// Which occurrence a change on the 4th weekday of its month, in the month's
// last seven days, stands for, decided by the nearest year before and the
// nearest after in which the month has a 5th such weekday: 5 if the same
// change lands on that last one, else 4 if on the 4th.  The nearer year
// decides, the later one on a tie; the other is asked only where the
// nearer decides nothing (the zone had another rule then), and where
// neither decides, the change stands for the 4th.  `time_of_day` is on a
// clock `clock_offset` seconds east of UTC.
unsigned last_week_occurrence(const local_time_source& source, year_t year, const day_in_month& day,
                              seconds_t time_of_day, long clock_offset, long before, long after)
{
    seconds_t later_fifth = 0, earlier_fifth = 0;
    const year_t later = years_to_fifth_weekday(year, day, time_of_day, 1, farthest_year_apart, &later_fifth);
    // An earlier year is asked first only where it is nearer.
    const year_t nearer_earlier = years_to_fifth_weekday(year, day, time_of_day, -1,
                                                         later != 0 ? later - 1 : farthest_year_apart, &earlier_fifth);
    unsigned occurrence = 0;
    if (nearer_earlier != 0)
        occurrence = occurrence_in_year(source, earlier_fifth, clock_offset, before, after);
    if (occurrence == 0 && later != 0)
        occurrence = occurrence_in_year(source, later_fifth, clock_offset, before, after);
    if (occurrence == 0 && nearer_earlier == 0 &&
        years_to_fifth_weekday(year, day, time_of_day, -1, farthest_year_apart, &earlier_fifth) != 0)
        occurrence = occurrence_in_year(source, earlier_fifth, clock_offset, before, after);
    return occurrence != 0 ? occurrence : fourth_occurrence;
}

// The rule for change `c`, read on a clock `clock_offset` seconds east of
// UTC.  Its occurrence in the month is decided here: a 4th weekday that
// falls in the month's last week may stand for "the last".
SYSTEMTIME rule_for_change(const local_time_source& source, const offset_change& c, long clock_offset)
{
    const seconds_t local = clock_at_change(c, clock_offset);
    const days_t date = floor_div(local, seconds_per_day);
    const seconds_t time_of_day = local - date * seconds_per_day;
    const civil_date civil = civil_from_days(date);

    day_in_month day = {civil.month, weekday_from_days(date), (civil.day - 1) / days_per_week + 1};
    if (day.occurrence == fourth_occurrence && civil.day + days_per_week > days_in_month(civil.year, civil.month))
        day.occurrence = last_week_occurrence(source, civil.year, day, time_of_day, clock_offset, c.before.utc_offset,
                                              c.after.utc_offset);

    SYSTEMTIME rule = {};
    rule.wMonth = static_cast<WORD>(day.month);
    rule.wDayOfWeek = static_cast<WORD>(day.weekday);
    rule.wDay = static_cast<WORD>(day.occurrence);
    rule.wHour = static_cast<WORD>(time_of_day / seconds_per_hour);
    rule.wMinute = static_cast<WORD>(time_of_day / seconds_per_minute % minutes_per_hour);
    rule.wSecond = static_cast<WORD>(time_of_day % seconds_per_minute);
    return rule;
}

// 1 January of `year`, 00:00, as the 1st occurrence of its weekday.
SYSTEMTIME first_instant_of_year(year_t year)
{
    SYSTEMTIME rule = {};
    rule.wMonth = 1;
    rule.wDay = 1;
    rule.wDayOfWeek = static_cast<WORD>(weekday_from_days(days_from_civil(year, 1, 1)));
    return rule;
}

// Windows keeps a zone name in an array of 32 WCHARs, the last for the
// terminator; a longer name is cut.
template <int size> void copy_name(WCHAR (&to)[size], const char* from)
{
    int i = 0;
    for (; from != nullptr && from[i] != '\0' && i < size - 1; ++i)
        to[i] = static_cast<WCHAR>(static_cast<unsigned char>(from[i]));
    to[i] = 0;
}

// Windows' biases are whole minutes; a sub-minute offset is truncated.
LONG minutes(long seconds)
{
    return static_cast<LONG>(seconds / seconds_per_minute);
}

} // namespace

int changes_in_year(year_t year, const offset_change* found, int found_count, offset_change* in_year)
{
    const seconds_t year_start = days_from_civil(year, 1, 1) * seconds_per_day;
    const seconds_t year_end = days_from_civil(year + 1, 1, 1) * seconds_per_day;
    int count = 0;
    for (int i = 0; i < found_count; ++i) {
        const seconds_t local = clock_at_change(found[i], found[i].before.utc_offset);
        if (local >= year_start && local < year_end)
            in_year[count++] = found[i];
    }
    return count;
}

DWORD record_without_changes(const local_time_type& in_force, LPTIME_ZONE_INFORMATION tzi)
{
    tzi->Bias = -minutes(in_force.utc_offset);
    copy_name(tzi->StandardName, in_force.abbreviation);
    copy_name(tzi->DaylightName, in_force.abbreviation);
    return TIME_ZONE_ID_UNKNOWN;
}

DWORD record_from_changes(const local_time_source& source, year_t year, const offset_change* changes, int count,
                          long offset_now, LPTIME_ZONE_INFORMATION tzi)
{
    const year_offsets offsets = classify_offsets(changes, count);
    const changes_for_rules rules = pick_rule_changes(changes, count, offsets.standard);
    tzi->DaylightDate = rules.into_daylight != nullptr ? rule_for_change(source, *rules.into_daylight, offsets.standard)
                                                       : first_instant_of_year(year);
    tzi->StandardDate = rules.out_of_daylight != nullptr
                            ? rule_for_change(source, *rules.out_of_daylight, offsets.daylight)
                            : first_instant_of_year(year);
    copy_name(tzi->StandardName, abbreviation_of(changes, count, offsets.standard));
    copy_name(tzi->DaylightName, abbreviation_of(changes, count, offsets.daylight));
    tzi->Bias = -minutes(offsets.standard);
    tzi->DaylightBias = minutes(offsets.standard - offsets.daylight);
    return offset_now > offsets.standard ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

} // namespace posix_tz
