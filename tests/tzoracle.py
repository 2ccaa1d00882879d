"""An independent referee for the host time-zone layer.

It reads the system's zone data itself (TZif, RFC 8536), confirms what it
read against Python's standard zoneinfo, and evaluates a Windows
TIME_ZONE_INFORMATION record the way Windows does.  It shares no code with
the layer, which takes every offset from localtime_r (it reads a zone file
only as a map of where the offset can change; see zone_file_map_test.py).
"""
import calendar
import datetime
import os
import struct
import subprocess
import tempfile
import zoneinfo

import harness
import tzif_files

EPOCH = datetime.date(1970, 1, 1).toordinal()


def zoneinfo_dir():
    for path in zoneinfo.TZPATH:
        if os.path.isfile(os.path.join(path, "UTC")):
            return path
    raise RuntimeError("no system zoneinfo directory")


def zone_names():
    return sorted(zoneinfo.available_timezones())


def read_tzif(path):
    """Returns (changes, footer): every change of UTC offset in the file's
    transition data as (utc, offset_before, offset_after), and the file's
    TZ-string footer."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"TZif":
        raise ValueError(path + ": not TZif")
    wide = data[4] >= ord("2")
    at = tzif_files.second_header_at(data) if wide else 0
    counts = tzif_files.header_counts(data, at)
    timecnt, typecnt = counts["time"], counts["type"]
    at += tzif_files.HEADER_SIZE
    tsize, fmt = (8, "q") if wide else (4, "l")
    times = struct.unpack(">%d%s" % (timecnt, fmt), data[at:at + timecnt * tsize])
    at += timecnt * tsize
    indices = data[at:at + timecnt]
    at += timecnt
    offsets = [struct.unpack(">l", data[at + 6 * i:at + 6 * i + 4])[0] for i in range(typecnt)]
    at += tzif_files.block_size(counts, wide) - timecnt * (tsize + 1)
    footer = data[at:].strip(b"\n").decode() if wide else ""

    changes = []
    offset = offsets[0]
    for t, i in zip(times, indices):
        if offsets[i] != offset:
            changes.append((t, offset, offsets[i]))
            offset = offsets[i]
    return changes, footer


def compile_zone(source):
    """(changes, footer) of the one zone that `source`, in zic's input
    format, defines."""
    with tempfile.TemporaryDirectory() as out:
        source_path = os.path.join(out, "zone.zi")
        with open(source_path, "w") as f:
            f.write(source)
        harness.zic(source_path, out)
        name = source.split("Zone", 1)[1].split()[0]
        return read_tzif(os.path.join(out, name))


def offset_from_changes(changes, t):
    """The UTC offset at t by a zone's list of changes (not empty)."""
    offset = changes[0][1]
    for at, _, after in changes:
        if at <= t:
            offset = after
    return offset


def zoneinfo_offset(tz, t):
    return int(datetime.datetime.fromtimestamp(t, tz).utcoffset().total_seconds())


def check_against_zoneinfo(name, changes):
    """The file's changes must be what Python's zoneinfo sees too."""
    tz = zoneinfo.ZoneInfo(name)
    for t, before, after in changes:
        if -2**40 < t < 2**40 and (zoneinfo_offset(tz, t - 1), zoneinfo_offset(tz, t)) != (before, after):
            raise AssertionError("%s: TZif and zoneinfo disagree at %d" % (name, t))


# Days of the year before each month, in a common year.
DAYS_BEFORE_MONTH = (0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334)


def days_from_civil(year, month, day):
    """Days from 1970-01-01 to a date of the proleptic Gregorian calendar,
    of any year, also those outside Python's 1-9999."""
    y = year - 1
    days_before_year = 365 * y + y // 4 - y // 100 + y // 400 - (365 * 1969 + 1969 // 4 - 1969 // 100 + 1969 // 400)
    return days_before_year + DAYS_BEFORE_MONTH[month - 1] + (month > 2 and calendar.isleap(year)) + day - 1


def year_bounds(year):
    return days_from_civil(year, 1, 1) * 86400, days_from_civil(year + 1, 1, 1) * 86400


def local_year(t, offset):
    return (datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=t + offset)).year


def changes_in_year(changes, year):
    """The changes whose moment, on the clock in force before them, falls in
    the local calendar year."""
    lo, hi = year_bounds(year)
    return [c for c in changes if lo <= c[0] + c[1] < hi]


def scan_zoneinfo(tz, lo, hi):
    """The changes in [lo, hi] by Python's zoneinfo, found hour by hour and
    then to the second; for years past a file's transition data."""
    changes = []
    before = zoneinfo_offset(tz, lo)
    for t in range(lo + 3600, hi + 3600, 3600):
        after = zoneinfo_offset(tz, t)
        if after != before:
            a, b = t - 3600, t
            while b - a > 1:
                mid = (a + b) // 2
                a, b = (mid, b) if zoneinfo_offset(tz, mid) == before else (a, mid)
            changes.append((b, before, after))
            before = after
    return changes


def zone_changes(name, first_year, last_year=None):
    """Every change of UTC offset of zone `name` up to the end of
    `last_year`, from its TZif data, continued by zoneinfo past the file's
    last transition from `first_year` on."""
    last_year = first_year if last_year is None else last_year
    changes, footer = read_tzif(os.path.join(zoneinfo_dir(), name))
    check_against_zoneinfo(name, changes)
    lo, hi = year_bounds(first_year)[0], year_bounds(last_year)[1]
    last = changes[-1][0] if changes else None
    if "," in footer and (last is None or last < hi + 2 * 86400):
        start = lo - 2 * 86400 if last is None else max(lo - 2 * 86400, last + 1)
        changes = changes + scan_zoneinfo(zoneinfo.ZoneInfo(name), start, hi + 2 * 86400)
    return changes


def rule_local_seconds(year, rule):
    """Where Windows puts a day-in-month rule in `year`, in local seconds."""
    _, month, day_of_week, occurrence, hour, minute, second, _ = rule
    day = 1 + (day_of_week - weekday(year, month, 1)) % 7 + 7 * (occurrence - 1)
    while day > calendar.monthrange(year, month)[1]:
        day -= 7
    return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second


def minutes(seconds):
    """Whole minutes, truncated towards zero as Windows' biases are."""
    return int(seconds / 60)


def first_instant_rule(year):
    """The rule of a year's first instant: 1 January, its weekday's 1st, 00:00."""
    return (0, 1, weekday(year, 1, 1), 1, 0, 0, 0, 0)


# Each member's range in a rule that is set, in record order: wYear 0 (the
# rule repeats every year), a month, a weekday, an occurrence 1-5, a time of
# day, wMilliseconds 0.
RULE_RANGES = [(0, 0), (1, 12), (0, 6), (1, 5), (0, 23), (0, 59), (0, 59), (0, 0)]


def check_rules(status, daylight, standard):
    """None if the status and the two rules (each in record order) fit
    together, else what is wrong; the rule of tests/record_check.cpp's
    check_rules: status 1 or 2 with both rules set and every member in range
    (RULE_RANGES), status 0 or -1 with both rules zero, no other status."""
    if status in (1, 2):
        for rule in (daylight, standard):
            if any(not lo <= v <= hi for v, (lo, hi) in zip(rule, RULE_RANGES)):
                return "status %d with a rule out of range" % status
        return None
    if status in (0, -1):
        if any(daylight + standard):
            return "status %d with a rule set" % status
        return None
    return "status %d" % status


def rule_changes(year_changes, offset_start, standard):
    """The changes each rule may show, (for DaylightDate, for StandardDate),
    each a list, or None where the year's first instant stands in.  Into
    daylight time is from the standard (lowest) offset to any higher one,
    out of it back to the standard offset.  A year that starts in standard
    time shows the first change into daylight time and, if it ends in
    standard time, the last out of it (the outer envelope); one that starts
    in daylight time and ends in standard time, the last change out of it.
    Where the year starts and ends in daylight time, either rule may show
    any change of its kind: which ones the record rules take is pinned by
    their own table, tests/record_test.cpp, and is not restated here."""
    ups = [c for c in year_changes if c[1] == standard]
    downs = [c for c in year_changes if c[2] == standard]
    starts_in_daylight = offset_start != standard
    ends_in_daylight = year_changes[-1][2] != standard
    if not starts_in_daylight:
        return [ups[0]], None if ends_in_daylight else [downs[-1]]
    if ends_in_daylight:
        return ups, downs
    return None, [downs[-1]]


def shown_change(year, rule, candidates, clock):
    """The change of `candidates` on which `rule`, evaluated as Windows does
    in `year` on the clock `clock`, lands, or None."""
    at = rule_local_seconds(year, rule) - clock
    return next((c for c in candidates if c[0] == at), None)


def judge(record, year_changes, year, offset_now, offset_start):
    """Returns (kind, problem): the kind of zone-year, and what is wrong with
    the record for it, or None.  Every kind is checked: the status, the
    biases (standard the lowest offset, DaylightBias from the highest), and
    each rule, evaluated as Windows does on the exact offsets, against the
    change it must show."""
    problem = check_rules(record.status, record.daylight, record.standard)
    if problem is not None:
        return "bad", problem
    offsets = {offset_start} | {c[2] for c in year_changes}
    if len(offsets) > 2:
        kind = "three or more offsets"
    elif any(o % 60 for o in offsets):
        kind = "sub-minute offset"
    else:
        kind = {0: "no change", 1: "one change", 2: "two changes"}.get(len(year_changes), "more than two changes")
    if not year_changes:
        if record.status != 0 or any(record.rules()):
            return kind, "expected status 0 and zero rules"
        if record.bias != -minutes(offset_start):
            return kind, "expected Bias %d" % -minutes(offset_start)
        return kind, None
    standard, daylight = min(offsets), max(offsets)
    if record.status != (2 if offset_now > standard else 1):
        return kind, "status %d with offset %d in force" % (record.status, offset_now)
    if (record.bias, record.daylight_bias) != (-minutes(standard), minutes(standard - daylight)):
        return kind, "Bias %d DaylightBias %d" % (record.bias, record.daylight_bias)
    into, out = rule_changes(year_changes, offset_start, standard)
    # DaylightDate is read on the standard clock, StandardDate on the daylight one.
    for name, rule, candidates, clock in (("DaylightDate", record.daylight, into, standard),
                                          ("StandardDate", record.standard, out, daylight)):
        if candidates is None:
            if rule != first_instant_rule(year):
                return kind, "%s %s, expected the first instant of the year" % (name, rule)
        elif shown_change(year, rule, candidates, clock) is None:
            return kind, "%s %s gives %d, the data %s" % (name, rule, rule_local_seconds(year, rule) - clock,
                                                         " or ".join(str(c[0]) for c in candidates))
    return kind, None


REPRESENTABLE = ("no change", "one change", "two changes")

# How far judge_week looks for a year in which the month has a 5th such
# weekday: February has one only in a leap year that starts it on that
# weekday, 28 years apart within a century, 40 across 2100 (no leap year).
YEARS_TO_WALK = 40


def month_changes_of(name):
    """A function (year, month) -> the changes of zone `name` within two
    days of that calendar month, from its TZif data, and past the file's
    last transition from zoneinfo, scanned over that month alone."""
    changes, footer = read_tzif(os.path.join(zoneinfo_dir(), name))
    return month_changes_from(changes, footer, zoneinfo.ZoneInfo(name))


def month_changes_from(changes, footer, tz):
    """month_changes_of() for a zone's TZif `changes` and footer, and its
    zoneinfo `tz`."""
    last = changes[-1][0] if changes else None

    def month_changes(year, month):
        next_month = (year + 1, 1) if month == 12 else (year, month + 1)
        lo = (days_from_civil(year, month, 1) - 2) * 86400
        hi = (days_from_civil(*next_month, 1) + 2) * 86400
        found = [c for c in changes if lo <= c[0] <= hi]
        if "," in footer and (last is None or last < hi):
            found += scan_zoneinfo(tz, lo if last is None else max(lo, last + 1), hi)
        return found

    return month_changes


def weekday(year, month, day):
    """0 = Sunday, as Windows counts; 1970-01-01 was a Thursday (4)."""
    return (days_from_civil(year, month, day) + 4) % 7


def has_fifth(year, month, day_of_week):
    """True if the month has five of that weekday in `year`."""
    first = 1 + (day_of_week - weekday(year, month, 1)) % 7
    return first + 28 <= calendar.monthrange(year, month)[1]


def judge_week(rule, change, clock, year, month_changes):
    """A change on a 4th weekday in the last seven days of its month is
    written as the 4th or as the last (5); in this year both give the same
    day.  The zone's own change decides, in the nearest year before and the
    nearest after in which the month has a 5th such weekday, if there the
    zone keeps the same rule: a change with the same offsets, in the same
    month, on the same weekday, at the same time of day on the same clock,
    on the 4th or the 5th occurrence.  The record's rule, evaluated there as
    Windows does, must land on that change (on either year's, if both are
    as near and they differ).  Returns (problem, the year that judged), or
    (None, None) if neither year judges."""
    _, month, day_of_week, _, hour, minute, second, _ = rule
    time_of_day = hour * 3600 + minute * 60 + second
    judged = []  # (distance, year, day of the zone's change, whether the rule lands on it)
    for step in (-1, 1):
        other = year + step
        while 1 <= other <= 9999 and abs(other - year) <= YEARS_TO_WALK and not has_fifth(other, month, day_of_week):
            other += step
        if not 1 <= other <= 9999 or abs(other - year) > YEARS_TO_WALK:
            continue
        for at, before, after in month_changes(other, month):
            days, seconds = divmod(at + clock, 86400)
            date = datetime.date.fromordinal(EPOCH + days)
            if ((before, after) == change[1:] and (date.year, date.month) == (other, month) and date.day > 21 and
                    weekday(other, month, date.day) == day_of_week and seconds == time_of_day):
                judged.append((abs(other - year), other, date.day, rule_local_seconds(other, rule) - clock == at))
    if not judged:
        return None, None
    nearest = [j for j in judged if j[0] == min(j[0] for j in judged)]
    if any(lands for _, _, _, lands in nearest):
        return None, nearest[0][1]
    _, other, day, _ = nearest[0]
    return ("%s: occurrence %d, but in %d the zone changes on the %s, %d %s" %
            (rule, rule[3], other, "5th" if day > 28 else "4th", day, calendar.month_abbr[month])), other


def in_last_week_of_a_4_weekday_month(change, clock):
    """True if `change`, on clock `clock`, falls in the last seven days of
    its month, in a month with only four of that weekday."""
    local = change[0] + clock
    date = datetime.date.fromordinal(EPOCH + local // 86400)
    last_day = calendar.monthrange(date.year, date.month)[1]
    return date.day + 7 > last_day and date.day <= 28


def judge_weeks(record, year_changes, year, offset_start, month_changes):
    """judge_week() for each rule of the record that shows a change on a 4th
    weekday in its month's last week.  Returns (problem or None, how many
    rules another year judged, how many no year could judge)."""
    offsets = {offset_start} | {c[2] for c in year_changes}
    if not year_changes or check_rules(record.status, record.daylight, record.standard) is not None:
        return None, 0, 0
    standard, daylight = min(offsets), max(offsets)
    into, out = rule_changes(year_changes, offset_start, standard)
    judged = unjudged = 0
    for name, rule, candidates, clock in (("DaylightDate", record.daylight, into, standard),
                                          ("StandardDate", record.standard, out, daylight)):
        change = None if candidates is None else shown_change(year, rule, candidates, clock)
        if change is None or not in_last_week_of_a_4_weekday_month(change, clock):
            continue
        problem, other = judge_week(rule, change, clock, year, month_changes)
        if problem is not None:
            return "%s %s" % (name, problem), judged, unjudged
        judged += other is not None
        unjudged += other is None
    return None, judged, unjudged


def judge_at(record, changes, t, offset_now, month_changes=None, week_counts=None):
    """judge() for the record given at instant t, when `offset_now` was in
    force and `changes` hold the zone's changes around the local year of t.
    With `month_changes` (see month_changes_of), a rule on a 4th weekday in
    its month's last week is also judged in another year (judge_week), and
    `week_counts`, a Counter if given, counts the rules judged so and those
    no year could judge.  Returns (kind, problem, local year)."""
    year = local_year(t, offset_now)
    in_year = changes_in_year(changes, year)
    start = in_year[0][1] if in_year else offset_now
    kind, problem = judge(record, in_year, year, offset_now, start)
    if problem is None and month_changes is not None:
        problem, judged, unjudged = judge_weeks(record, in_year, year, start, month_changes)
        if week_counts is not None:
            week_counts["week judged in another year"] += judged
            week_counts["week judged in no year"] += unjudged
    return kind, problem, year


class Referee:
    """The tests' one referee of the C library, tests/c_library_changes.cpp
    run from here: the C library's own changes of offset by brute force, in
    a process of none of the layer's code (the probe's --c-library-offset
    asks single instants, in the layer's process), and the one reader of
    what it prints.  `command` is its path."""

    def __init__(self, command):
        self.command = command

    @classmethod
    def beside(cls, probe):
        """The referee built beside the probe at path `probe`, in the same
        folder, as CMakeLists.txt builds the two."""
        return cls(os.path.join(os.path.dirname(os.path.abspath(probe)), "c_library_changes"))

    def changes(self, env, first, last, step=60, instants=(), asked_first=None, processes=1, pass_fds=()):
        """(changes, offsets): the C library's changes in (first, last] under
        `env` as (instant, offset before, offset after, clock before), with
        samples `step` seconds apart (no longer than the shortest stretch of
        one offset), and {instant: offset} at `instants`; None where it
        cannot convert an instant it asks.  With `asked_first`, each process
        asks that instant first, as the program does.  The interval is
        split among `processes` processes side by side."""
        bounds = [first + (last - first) * i // processes for i in range(processes + 1)]
        parts = [(bounds[i], bounds[i + 1], instants if i == 0 else ()) for i in range(processes)]
        first_question = [] if asked_first is None else ["--asked-first", str(asked_first)]

        def run(part):
            lo, hi, at = part
            r = subprocess.run([self.command, *first_question, str(lo), str(hi), str(step), *map(str, at)],
                               env=env, capture_output=True, text=True, pass_fds=pass_fds)
            if r.returncode not in (0, 1):  # 1: an instant it cannot convert
                raise subprocess.CalledProcessError(r.returncode, r.args, r.stdout, r.stderr)
            return r.stdout if r.returncode == 0 else None

        outputs = harness.in_threads(run, parts) if processes > 1 else [run(parts[0])]
        if any(o is None for o in outputs):
            return None
        changes, offsets = [], {}
        for line in "".join(outputs).splitlines():
            f = line.split()
            if f[0] == "change":
                changes.append(tuple(int(x) for x in f[1:]))
            else:
                offsets[int(f[1])] = int(f[2])
        return changes, offsets

    def changes_on_clock(self, env, first, last, step=60, instants=()):
        """changes() on_clock, and its offsets; raises ValueError where the C
        library cannot convert an instant it asks."""
        found = self.changes(env, first, last, step, instants)
        if found is None:
            raise ValueError("%s: the C library cannot convert an instant of [%d, %d] or %s" %
                             (env.get("TZ"), first, last, list(instants)))
        return on_clock(found[0]), found[1]


def on_clock(changes):
    """The referee's changes, each as (instant, offset before, offset after)
    at the instant its moment on the clock before it stands for: the judge
    reads local time as instant plus offset, also where leap seconds set
    the C library's clock apart."""
    return [(clock - before, before, after) for _, before, after, clock in changes]
