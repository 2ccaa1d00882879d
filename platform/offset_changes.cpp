// The change finders: one samples an interval on quarter hours, one scan
// step apart, and bisects between two samples that differ (as zdump's
// "hunt" does); the other asks at given instants only, where the map of
// the zone data says the offset can change.
#include "offset_changes.h"

namespace posix_tz {

namespace {

// The offset side of a bisection: what is known at its two ends.
struct bracket {
    seconds_t low;             // an instant with the offset before the change
    seconds_t high;            // an instant with another offset
    long offset_low;           // the offset at `low`
    local_time_type type_high; // the local time type at `high`
    bool unconvertible;        // an instant could not be converted
};

// Asks whether `instant` still has the offset at the bracket's low end, and
// moves the bracket's low or high end there.  An instant that cannot be
// converted is noted, and counts as unchanged until the caller gives up.
void cut(const local_time_source& source, bracket* b, seconds_t instant)
{
    local_time_type type;
    if (!local_time_at(source, instant, &type)) {
        b->unconvertible = true;
        b->low = instant;
    } else if (type.utc_offset == b->offset_low) {
        b->low = instant;
    } else {
        b->high = instant;
        b->type_high = type;
    }
}

// Bisects until the bracket is at most `width` seconds long.
//
// Precondition: the offset at b->low is b->offset_low, the offset at
// b->high is not, and within (low, high] the offset, once it has left
// offset_low, does not come back to it.  The change is then the one instant
// in (low, high] whose offset differs and whose previous second's does not,
// and every cut keeps it inside.
//
// Changes are made on quarter hours of UTC in all but the oldest data, so
// the cuts fall on quarter hours while the bracket spans more than one, and
// the next cut is the second before a quarter-hour high end, which is then
// most often the change itself.
void bisect(const local_time_source& source, bracket* b, seconds_t width)
{
    while (b->high - b->low > width) {
        const seconds_t half = b->low + (b->high - b->low) / 2;
        seconds_t instant = half;
        if (b->high - b->low > quarter_hour) {
            const seconds_t on_quarter_hour = floor_div(half, quarter_hour) * quarter_hour;
            instant = on_quarter_hour > b->low ? on_quarter_hour : half;
        } else if (floor_mod(b->high, quarter_hour) == 0 && b->high - 1 > b->low) {
            instant = b->high - 1;
        }
        cut(source, b, instant);
    }
}

// The optional step between bisecting to a day and to the second: within
// the day, try the times of day at which changes are usually made, as UTC
// times of day: 02:00 on the clock in force before the change, 01:00 UTC
// (the European Union's), 00:00 on that clock, the time of the year's
// earlier change (in UTC and on its own clock), and 03:00.  A try that
// misses still narrows the bracket.  Returns true if it found the change,
// which is then b->high with b->high - 1 == b->low.
bool try_usual_times(const local_time_source& source, bracket* b, const offset_change* earlier)
{
    seconds_t times_of_day[6];
    int count = 0;
    times_of_day[count++] = 2 * seconds_per_hour - b->offset_low;
    times_of_day[count++] = 1 * seconds_per_hour;
    times_of_day[count++] = -b->offset_low;
    if (earlier != nullptr) {
        times_of_day[count++] = earlier->at;
        times_of_day[count++] = earlier->at + earlier->before.utc_offset - b->offset_low;
    }
    times_of_day[count++] = 3 * seconds_per_hour - b->offset_low;

    for (int i = 0; i < count; ++i) {
        const seconds_t instant = b->low + 1 + floor_mod(times_of_day[i] - (b->low + 1), seconds_per_day);
        if (instant >= b->high)
            continue;
        cut(source, b, instant);
        if (b->high == instant) {
            cut(source, b, instant - 1);
            if (b->low == instant - 1)
                return true;
        }
    }
    return false;
}

// The change in (b->low, b->high], under bisect's precondition, with the
// local time type it starts; `earlier` is the change found before it in
// the same interval, if any.  False if an instant could not be converted.
bool locate_change(const local_time_source& source, bracket b, const local_time_type& type_low,
                   const offset_change* earlier, offset_change* c)
{
    bisect(source, &b, seconds_per_day);
    if (!try_usual_times(source, &b, earlier))
        bisect(source, &b, 1);
    c->at = b.high;
    c->before = {type_low.utc_offset, type_low.abbreviation};
    c->after = b.type_high;
    return !b.unconvertible;
}

} // namespace

count_result find_offset_changes(const local_time_source& source, seconds_t first, seconds_t last,
                                 offset_change* changes, int capacity)
{
    int count = 0;
    offset_change latest; // the last change found, kept whether or not there is room for it
    seconds_t low = floor_div(first, quarter_hour) * quarter_hour;
    local_time_type type_low;
    if (!local_time_at(source, low, &type_low))
        return failed(layer_failure::unconvertible_instant);
    while (low < last) {
        const seconds_t high = low + (low >= 0 ? scan_step_since_1970 : scan_step_before_1970);
        local_time_type type_high;
        if (!local_time_at(source, high, &type_high))
            return failed(layer_failure::unconvertible_instant);
        // Each change in (low, high], one after another.
        while (type_high.utc_offset != type_low.utc_offset) {
            const bracket b = {low, high, type_low.utc_offset, type_high, false};
            offset_change found;
            if (!locate_change(source, b, type_low, count > 0 ? &latest : nullptr, &found))
                return failed(layer_failure::unconvertible_instant);
            if (found.at > last)
                return counted(count); // the last sample is past the interval's end
            if (count < capacity)
                changes[count] = found;
            ++count;
            latest = found;
            low = latest.at;
            type_low = latest.after;
        }
        low = high;
        type_low = type_high;
    }
    return counted(count);
}

count_result find_offset_changes_at(const local_time_source& source, seconds_t first, seconds_t last,
                                    const seconds_t* candidates, int candidate_count, bool ask_ends,
                                    const known_answer* known, offset_change* changes, int capacity)
{
    // Between two candidates the offset is that of the earlier one, so the
    // second before a candidate has the type found at the one before it;
    // and the answer already known at an instant between two candidates is
    // the answer at the earlier one, its clock set back by the seconds
    // between.
    const local_time_type* known_type = known != nullptr ? &known->type : nullptr;
    const seconds_t known_at = known != nullptr ? known->at : 0;
    int count = 0;
    local_time_type before;
    if (!ask_ends && known_type != nullptr && known_at >= first && (candidate_count == 0 || known_at < candidates[0])) {
        before = *known_type;
    } else if ((candidate_count > 0 || ask_ends) && !local_time_at(source, first, &before)) {
        return failed(layer_failure::unconvertible_instant);
    }
    for (int i = 0; i < candidate_count; ++i) {
        local_time_type after;
        const bool known_here = known_type != nullptr && known_at >= candidates[i] &&
                                (i + 1 == candidate_count ? known_at <= last : known_at < candidates[i + 1]);
        if (known_here) {
            after = *known_type;
            after.clock -= known_at - candidates[i];
        } else if (!local_time_at(source, candidates[i], &after)) {
            return failed(layer_failure::unconvertible_instant);
        }
        if (after.utc_offset != before.utc_offset) {
            if (count < capacity)
                changes[count] = {candidates[i], {before.utc_offset, before.abbreviation}, after};
            ++count;
        }
        before = after;
    }
    local_time_type at_last;
    return !ask_ends || local_time_at(source, last, &at_last) ? counted(count)
                                                              : failed(layer_failure::unconvertible_instant);
}

} // namespace posix_tz
