"""Every zone name, every year from 1970 to 2037: the host layer's record
against the zone data read independently (see tzoracle.py).

Usage: sweep_test.py PATH_TO_TZ_PROBE [ZONE ...]
SWEEP_FIRST_YEAR and SWEEP_LAST_YEAR change the years.  SWEEP_LIBC=musl
judges a probe built on musl, which reads some zone names as rule strings.  Past the zone files'
transition data (2037) the oracle scans zoneinfo hour by hour, which is slow.

Prints the figures and fails on any inexact representable zone-year, on
any record that is out of range or whose status or biases are wrong, and on
any rule whose choice between the 4th and the last weekday the zone's own
change in another year contradicts (tzoracle.judge_week).
"""
import collections
import concurrent.futures
import datetime
import os
import re
import subprocess
import sys
import time
import zoneinfo

import tzoracle

FIRST_YEAR = int(os.environ.get("SWEEP_FIRST_YEAR", 1970))
LAST_YEAR = int(os.environ.get("SWEEP_LAST_YEAR", 2037))
MUSL = os.environ.get("SWEEP_LIBC") == "musl"


def musl_reads_as_rule_string(tz):
    """True if musl reads the TZ value as a POSIX rule string, not a file
    name: a leading name (letters, or <...>) followed by a sign or a digit,
    or the name UTC or GMT (musl's do_tzset in src/time/__tz.c)."""
    m = re.match(r"(<[^>]*>?|[A-Za-z]*)(.?)", tz)
    return not tz.startswith(":") and m.group(1) != "" and (
        m.group(2) in ("+", "-") or m.group(2).isdigit() or m.group(1) in ("UTC", "GMT"))


def judge_rule_string_name(probe, name, records):
    """A zone name musl reads as a rule string with no rule part: it has no
    changes, so the record must be the no-change one, with musl's own
    offset (asked of its localtime_r, without the layer) as Bias."""
    instants = [instant_in(y) for y in range(FIRST_YEAR, LAST_YEAR + 1)]
    text = "".join("%d %s\n" % (t, name) for t in instants)
    offsets = subprocess.run([probe, "--c-library-offset"], input=text, capture_output=True, text=True,
                             check=True).stdout.split()
    verdicts = []
    for year, record, offset in zip(range(FIRST_YEAR, LAST_YEAR + 1), records, map(int, offsets)):
        ok = record.status == 0 and not any(record.rules()) and record.bias == -tzoracle.minutes(offset)
        verdicts.append(("musl rule string", None if ok else "expected no change at offset %d" % offset, year))
    return verdicts


def instant_in(year):
    # A different month each year, so that both halves of the year are seen.
    return int(datetime.datetime(year, year % 12 + 1, 15, 12, tzinfo=datetime.timezone.utc).timestamp())


def judge_zone(name, records):
    """(kind, problem, year) for each year of zone `name`, and how many
    rules' weeks another year judged (see tzoracle.judge_week)."""
    tz = zoneinfo.ZoneInfo(name)
    changes = tzoracle.zone_changes(name, FIRST_YEAR, LAST_YEAR + 1)
    month_changes = tzoracle.month_changes_of(name)
    week_counts = collections.Counter()
    verdicts = []
    for year, record in zip(range(FIRST_YEAR, LAST_YEAR + 1), records):
        t = instant_in(year)
        verdicts.append(tzoracle.judge_at(record, changes, t, tzoracle.zoneinfo_offset(tz, t), month_changes,
                                          week_counts))
    return verdicts, week_counts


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

    rule_string_names = [n for n in names if MUSL and musl_reads_as_rule_string(n)]
    file_names = [n for n in names if n not in rule_string_names]
    week_counts = collections.Counter()
    verdicts = {}
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        for n, (zone_verdicts, zone_week_counts) in zip(
                file_names, pool.map(judge_zone, file_names, [records[n] for n in file_names])):
            verdicts[n] = zone_verdicts
            week_counts.update(zone_week_counts)
    for n in rule_string_names:
        verdicts[n] = judge_rule_string_name(sys.argv[1], n, records[n])
    if MUSL:
        print("musl reads %d zone names as rule strings: %s" % (len(rule_string_names), " ".join(rule_string_names)))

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
