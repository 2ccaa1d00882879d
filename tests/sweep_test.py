"""Every zone name, every year from 1970 to 2037: the host layer's record
against the zone data read independently (see tzoracle.py).

Usage: sweep_test.py PATH_TO_TZ_PROBE [ZONE ...]
SWEEP_FIRST_YEAR and SWEEP_LAST_YEAR change the years.  SWEEP_LIBC=musl
judges a probe built on musl, which reads some zones otherwise than their
data says: there its own localtime_r is the referee, c_library_changes
built on musl beside the probe (see judge_zone_by_its_c_library).  Past
the zone files' transition data (2037) the oracle scans zoneinfo hour by
hour, which is slow.

Prints the figures and fails on any inexact representable zone-year, on
any record that is out of range or whose status or biases are wrong, and on
any rule whose choice between the 4th and the last weekday the zone's own
change in another year contradicts (tzoracle.judge_week).
"""
import collections
import os
import sys
import time
import zoneinfo

import harness
import tzoracle

FIRST_YEAR = int(os.environ.get("SWEEP_FIRST_YEAR", 1970))
LAST_YEAR = int(os.environ.get("SWEEP_LAST_YEAR", 2037))
MUSL = os.environ.get("SWEEP_LIBC") == "musl"


def judge_zone(name, records):
    """(kind, problem, year) for each year of zone `name`, how many rules'
    weeks another year judged (see tzoracle.judge_week), and the years
    judged by the C library's own changes: none here."""
    tz = zoneinfo.ZoneInfo(name)
    changes = tzoracle.zone_changes(name, FIRST_YEAR, LAST_YEAR + 1)
    month_changes = tzoracle.month_changes_of(name)
    week_counts = collections.Counter()
    verdicts = []
    for year, record in zip(range(FIRST_YEAR, LAST_YEAR + 1), records):
        t = harness.instant_in(year)
        verdicts.append(tzoracle.judge_at(record, changes, t, tzoracle.zoneinfo_offset(tz, t), month_changes,
                                          week_counts))
    return verdicts, week_counts, []


def judge_zone_by_its_c_library(probe, name, records):
    """judge_zone() for a C library that may read a zone otherwise than the
    zone data says (musl: "EST5EDT" as a rule string; a file with one
    transition as its footer's rules for all time).  Where the C library's
    own offsets agree with the data at the judged instant and around each
    of the year's changes, the data judges; elsewhere the changes the C
    library itself makes, found by brute force, do: all of them, since the
    layer follows musl's own reading of the zone (even the hour of standard
    time a year that musl gives "EST5EDT", a rule string without rules).
    `probe` (a harness.Probe) asks the C library its offsets at the judged
    instants, the referee built beside it its changes.  Returns what
    judge_zone does."""
    tz = zoneinfo.ZoneInfo(name)
    years = range(FIRST_YEAR, LAST_YEAR + 1)
    changes = tzoracle.zone_changes(name, FIRST_YEAR, LAST_YEAR + 1)
    month_changes = tzoracle.month_changes_of(name)
    week_counts = collections.Counter()
    checks = {}
    for year in years:
        t = harness.instant_in(year)
        around = [c[0] + d for c in tzoracle.changes_in_year(changes, year) for d in (-1, 0)]
        checks[year] = [t] + around
    instants = sorted({x for xs in checks.values() for x in xs})
    said = dict(zip(instants, probe.c_library_offsets(name, instants)))
    verdicts, own_years = [], []
    for year, record in zip(years, records):
        t = harness.instant_in(year)
        if all(said[x] == tzoracle.zoneinfo_offset(tz, x) for x in checks[year]):
            verdicts.append(tzoracle.judge_at(record, changes, t, said[t], month_changes, week_counts))
            continue
        own_years.append(year)
        lo, hi = tzoracle.year_bounds(tzoracle.local_year(t, said[t]))
        referee = tzoracle.Referee.beside(probe.command[-1])
        own, _ = referee.changes_on_clock(dict(os.environ, TZ=name), lo - 2 * 86400, hi + 2 * 86400)
        verdicts.append(tzoracle.judge_at(record, own, t, said[t]))
    return verdicts, week_counts, own_years


def main():
    probe = harness.Probe(sys.argv[1])
    names = sys.argv[2:] or tzoracle.zone_names()
    years = range(FIRST_YEAR, LAST_YEAR + 1)
    started = time.monotonic()

    # The layer's records, in a few processes side by side.
    shares = harness.shares(names)
    results = harness.in_threads(
        lambda share: probe.records([(harness.instant_in(y), n) for n in share for y in years]), shares)
    records = {}
    for share, recs in zip(shares, results):
        for i, n in enumerate(share):
            records[n] = recs[i * len(years):(i + 1) * len(years)]
    probed = time.monotonic()

    own_years = {}
    week_counts = collections.Counter()
    verdicts = {}
    if MUSL:
        judged = harness.in_processes(judge_zone_by_its_c_library, [probe] * len(names), names,
                                      [records[n] for n in names])
    else:
        judged = harness.in_processes(judge_zone, names, [records[n] for n in names])
    for n, (zone_verdicts, zone_week_counts, zone_own_years) in zip(names, judged):
        verdicts[n] = zone_verdicts
        week_counts.update(zone_week_counts)
        if zone_own_years:
            own_years[n] = zone_own_years
    if own_years:
        print("judged by the C library's own changes, where it reads the zone otherwise than its data: %d zone-years"
              " of %d zones: %s" % (sum(map(len, own_years.values())), len(own_years),
                                    " ".join("%s(%d)" % (n, len(y)) for n, y in sorted(own_years.items()))))

    kinds = collections.Counter()
    exact = 0
    failures = []
    for n in names:
        for kind, problem, year in verdicts[n]:
            kinds[kind] += 1
            if problem is not None:
                failures.append("%s %d: %s: %s" % (n, year, kind, problem))
            elif kind in tzoracle.REPRESENTABLE:
                exact += 1
    representable = sum(kinds[k] for k in tzoracle.REPRESENTABLE)

    print("zones %d, years %d-%d: %d zone-years checked" % (len(names), FIRST_YEAR, LAST_YEAR,
                                                            sum(kinds.values())))
    print("representable %d, exact %d, inexact or wrong %d" % (representable, exact, len(failures)))
    for kind, count in sorted(kinds.items()):
        print("  %-24s %6d" % (kind, count))
    print("rules on a 4th weekday in the month's last week: %d judged in another year, %d in none" %
          (week_counts["week judged in another year"], week_counts["week judged in no year"]))
    print("time: layer %.1f s, oracle %.1f s" % (probed - started, time.monotonic() - probed))
    for f in failures[:50]:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
