"""Every zone name, every year from 1970 to 2037: the host layer's record
against the zone data read independently (see tzoracle.py).

Usage: sweep_test.py PATH_TO_TZ_PROBE [ZONE ...]
SWEEP_FIRST_YEAR and SWEEP_LAST_YEAR change the years.  Past the zone files'
transition data (2037) the oracle scans zoneinfo hour by hour, which is slow.

Prints the figures and fails on any inexact representable zone-year, and on
any record that is out of range or whose status or biases are wrong.
"""
import collections
import concurrent.futures
import datetime
import os
import sys
import time
import zoneinfo

import tzoracle

FIRST_YEAR = int(os.environ.get("SWEEP_FIRST_YEAR", 1970))
LAST_YEAR = int(os.environ.get("SWEEP_LAST_YEAR", 2037))


def instant_in(year):
    # A different month each year, so that both halves of the year are seen.
    return int(datetime.datetime(year, year % 12 + 1, 15, 12, tzinfo=datetime.timezone.utc).timestamp())


def judge_zone(name, records):
    """(kind, problem, year) for each year of zone `name`."""
    tz = zoneinfo.ZoneInfo(name)
    changes = tzoracle.zone_changes(name, FIRST_YEAR, LAST_YEAR + 1)
    verdicts = []
    for year, record in zip(range(FIRST_YEAR, LAST_YEAR + 1), records):
        t = instant_in(year)
        verdicts.append(tzoracle.judge_at(record, changes, t, tzoracle.zoneinfo_offset(tz, t)))
    return verdicts


def main():
    probe = tzoracle.Probe(sys.argv[1])
    names = sys.argv[2:] or tzoracle.zone_names()
    years = range(FIRST_YEAR, LAST_YEAR + 1)
    started = time.monotonic()

    # The layer's records, in a few processes side by side.
    jobs = max(1, min(os.cpu_count() or 1, 8))
    chunks = [names[i::jobs] for i in range(jobs)]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = pool.map(lambda chunk: probe.records([(instant_in(y), n) for n in chunk for y in years]), chunks)
        records = {}
        for chunk, recs in zip(chunks, results):
            for i, n in enumerate(chunk):
                records[n] = recs[i * len(years):(i + 1) * len(years)]
    probed = time.monotonic()

    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        verdicts = dict(zip(names, pool.map(judge_zone, names, [records[n] for n in names])))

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
    print("time: layer %.1f s, oracle %.1f s" % (probed - started, time.monotonic() - probed))
    for f in failures[:50]:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
