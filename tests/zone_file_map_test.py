"""The zone file as a map of where the local time type changes (its
offset, or its abbreviation alone): where the layer
draws one, the record must be exactly the record that scanning gives, and
on crafted files, what glibc's own localtime_r says, found by brute force.

Usage: zone_file_map_test.py PATH_TO_TZ_PROBE
The referee, c_library_changes, is the one built beside the probe.
PROOF_FIRST_YEAR and PROOF_LAST_YEAR change the years of the every-zone
comparison (1850-2100).
"""
import os
import sys
import tempfile
import unittest

import harness
import tzoracle
from harness import utc
from tzif_files import tzif

PROBE = harness.Probe(harness.probe_from_arguments())
REFEREE = tzoracle.Referee.beside(PROBE.command[-1])
SCANNING_PROBE = harness.Probe(PROBE.command, flags=["--scan-only"])
FIRST_YEAR = int(os.environ.get("PROOF_FIRST_YEAR", 1850))
LAST_YEAR = int(os.environ.get("PROOF_LAST_YEAR", 2100))


# Two leap-second records, a second apart from the first leap second,
# 1972-07-01 00:00 UTC, each adding one to the correction.
TWO_LEAP_SECONDS = ((utc(1972, 7, 1), 1), (utc(1972, 7, 1) + 1, 2))


class EveryZone(unittest.TestCase):
    """The map against the scan for every zone, every year: on the system's
    zone data, on the same data as zic writes it by default (slim: the
    footer's rules alone past each zone's last change of rules), and on
    the leap-second zones under right/, where installed."""

    def differ(self, probe, scanning_probe, names):
        instants = [harness.instant_in(y) for y in range(FIRST_YEAR, LAST_YEAR + 1)]
        chunks = [[(t, n) for n in share for t in instants] for share in harness.shares(names)]
        mapped = harness.in_threads(probe.records, chunks)
        scanned = harness.in_threads(scanning_probe.records, chunks)
        differ = []
        for chunk, a, b in zip(chunks, mapped, scanned):
            for q, x, y in zip(chunk, a, b):
                if x != y:
                    differ.append("%s at %d: %s / scanned %s" % (q[1], q[0], x.line, y.line))
        print("%d zones, %d-%d: %d records compared, %d differ" %
              (len(names), FIRST_YEAR, LAST_YEAR, len(names) * len(instants), len(differ)), file=sys.stderr)
        return differ

    def test_map_gives_the_scanned_record_every_year(self):
        self.assertEqual(self.differ(PROBE, SCANNING_PROBE, tzoracle.zone_names())[:20], [])

    def test_slim_data(self):
        source = os.path.join(tzoracle.zoneinfo_dir(), "tzdata.zi")
        if not os.path.exists(source):
            self.skipTest("no %s to build the slim data from" % source)
        with tempfile.TemporaryDirectory() as slim:
            harness.zic(source, slim, bloat="slim")
            env = dict(os.environ, TZDIR=slim)
            names = [n for n in tzoracle.zone_names() if os.path.isfile(os.path.join(slim, n))]
            differ = self.differ(PROBE.with_env(TZDIR=slim), SCANNING_PROBE.with_env(TZDIR=slim), names)
            self.assertEqual(differ[:20], [], env["TZDIR"])

    def test_leap_second_zones(self):
        right = os.path.join(tzoracle.zoneinfo_dir(), "right")
        names = ["right/" + n for n in tzoracle.zone_names() if os.path.isfile(os.path.join(right, n))]
        if not names:
            self.skipTest("no %s in the zone data (Debian 13 ships it in tzdata-legacy)" % right)
        self.assertEqual(self.differ(PROBE, SCANNING_PROBE, names)[:20], [])


def tzif_file(data):
    f = tempfile.NamedTemporaryFile()
    f.write(data)
    f.flush()
    return f


def change_instants(data, first, last):
    """The map tz_probe draws from a TZif file: None (glibc rejects the
    file), or the instants at which it changes the offset."""
    with tzif_file(data) as f, open(f.name, "rb") as stdin:
        return PROBE.change_instants(stdin, first, last)


class HandMadeFiles(unittest.TestCase):
    JST = (32400, 0)
    OLD_DST = (36000, 1)
    LAST_1951 = utc(1951, 9, 8, 15)
    TRANSITIONS_TO_1951 = ((utc(1951, 5, 5, 15), 1), (LAST_1951, 0))
    IN_2026 = ((utc(2026, 3, 1), 1), (utc(2026, 9, 1), 0))
    # (what, file, the instants of change in 2026's window, or None where
    # glibc rejects the file)
    CASES = [
        ("no transitions", tzif(footer=b"UTC0"), []),
        # glibc uses the first type in a file without transitions and
        # ignores the footer: checked by the comparison with the scan below.
        ("no transitions, footer with daylight time", tzif(footer=b"EST5EDT,M3.2.0,M11.1.0"), []),
        ("last transition before, footer standard", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                                          footer=b"JST-9"), []),
        ("quoted footer name", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                    footer=b"<+09>-9"), []),
        # The first Sunday of May at 02:00 JST, the second Saturday of
        # September at 25:00 JDT.
        ("footer with daylight time", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                           footer=b"JST-9JDT,M5.1.0,M9.2.6/25"),
         [utc(2026, 5, 2, 17), utc(2026, 9, 12, 15)]),
        ("transitions in the year", tzif(transitions=IN_2026, types=(JST, OLD_DST), footer=b"JST-9"),
         [t for t, _ in IN_2026]),
        ("transitions in the year, footer with daylight time",
         tzif(transitions=IN_2026 + ((utc(2030, 1, 1), 0),), types=(JST, OLD_DST), footer=b"JST-9JDT,M5.1.0,M9.2.6/25"),
         [t for t, _ in IN_2026]),
        # glibc asks "before the first?" first, then goes to the footer:
        # +09 all the time, but named by the file ("AAA") before 1 July and
        # by the footer ("JST") after.
        ("out of order", tzif(transitions=((utc(2026, 7, 1), 1), (utc(2000, 1, 1), 0)), types=(JST, OLD_DST),
                              footer=b"JST-9"), [utc(2026, 7, 1)]),
        # The same, the times out of order where they are compared four
        # at a time, and the type indexes where they are tested eight at a
        # time: an index of 2 among two types, and one of 200.
        ("out of order among five", tzif(transitions=((utc(2026, 7, 1), 1),) + tuple(
            (utc(2000 + i, 1, 1), 0) for i in range(4)), types=(JST, OLD_DST), footer=b"JST-9"), [utc(2026, 7, 1)]),
        ("type index 2 of two, ninth of sixteen", tzif(transitions=tuple(
            (utc(1910 + i, 1, 1), 2 if i == 9 else i % 2) for i in range(16)), types=(JST, OLD_DST)), None),
        ("type index 200 of two, third of sixteen", tzif(transitions=tuple(
            (utc(1910 + i, 1, 1), 200 if i == 2 else i % 2) for i in range(16)), types=(JST, OLD_DST)), None),
        ("version 1", tzif(version=b"\0", transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST)), []),
        ("leap seconds", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST), footer=b"JST-9",
                              leaps=TWO_LEAP_SECONDS), []),
        # A version 2 file must have at least two bytes of footer.
        ("no footer", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST), footer=None), None),
        ("empty footer", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST), footer=b""), []),
        ("footer without offset", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST), footer=b"JST"), []),
        ("text after the footer", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                       tail=b"\nJST-9\nJST-9\n"), []),
        ("footer too long", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                 footer=b"<" + b"A" * 200 + b">-9"), []),
        # Cut 6 bytes into the version 2 block's transition times.
        ("cut in the v2 data", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST), cut=128), None),
        ("not TZif", b"#!/bin/sh\n" * 20, None),
    ]
    YEAR_2026 = (utc(2025, 12, 30), utc(2027, 1, 2))

    def test_the_map_each_file_gives(self):
        for what, data, instants in self.CASES:
            with self.subTest(what):
                self.assertEqual(change_instants(data, *self.YEAR_2026), instants)

    def test_window_reaching_the_last_transition(self):
        # Past the last transition the footer rules; with one of standard
        # time alone, the last transition is the last instant of change.
        data = self.CASES[2][1]
        for first, last, instants in ((self.LAST_1951 - 1, utc(1952, 1, 1), [self.LAST_1951]),
                                      (self.LAST_1951, utc(1952, 1, 1), [self.LAST_1951]),
                                      (self.LAST_1951 + 1, utc(1952, 1, 1), [])):
            self.assertEqual(change_instants(data, first, last), instants, first)

    def test_records_equal_the_scanned_ones(self):
        instants = [utc(y, m, 15) for y in (1950, 1951, 2026, 2100) for m in (1, 7)]
        for what, data, _ in self.CASES:
            with self.subTest(what), tzif_file(data) as f:
                self.assertEqual(PROBE.compare_with_scan(f.name, instants), (0, ""))


class CraftedFiles(unittest.TestCase):
    """Files glibc reads without complaint, each judged against glibc's own
    localtime_r, found by brute force: whatever the map or the scan make of
    them, the record must show the changes glibc makes."""
    STD, DST, MORE = (3600, 0), (7200, 1), (10800, 1)
    WEEKLY = tuple((utc(2026, 1, 4) + week * 7 * 86400 + 3600, 1 - week % 2) for week in range(52))
    CASES = [
        # The last transition in 2000, the first in this year: glibc asks
        # "before the first?" before "after the last?", and changes on 1 July.
        ("out of order", tzif(transitions=((utc(2026, 7, 1), 1), (utc(2000, 1, 1), 0)), types=(STD, DST),
                              footer=b"UTC0")),
        ("three days of daylight time", tzif(transitions=((utc(2026, 5, 1, 1), 1), (utc(2026, 5, 4, 1), 0)),
                                             types=(STD, DST), footer=b"AAA-1")),
        ("daylight time for an hour", tzif(transitions=((utc(2026, 5, 1, 1), 1), (utc(2026, 5, 1, 2), 0)),
                                           types=(STD, DST), footer=b"AAA-1")),
        ("weekly changes all year", tzif(transitions=WEEKLY, types=(STD, DST), footer=b"AAA-1")),
        ("duplicate transitions", tzif(transitions=((utc(2026, 3, 29, 1), 1), (utc(2026, 3, 29, 1), 2),
                                                    (utc(2026, 10, 25, 1), 0)), types=(STD, DST, MORE),
                                       footer=b"AAA-1")),
        # 2026 starts and ends in daylight time, with four changes between:
        # each rule must show one of them, of its kind (which ones is
        # record_test's).
        ("four changes, in daylight time at both ends",
         tzif(transitions=((utc(2025, 10, 5, 1), 1), (utc(2026, 4, 5, 1), 0), (utc(2026, 6, 7, 1), 1),
                           (utc(2026, 8, 2, 1), 0), (utc(2026, 10, 4, 1), 1), (utc(2027, 4, 4, 1), 0)),
              types=(STD, DST), footer=b"AAA-1")),
        ("first transition inside the window", tzif(transitions=((utc(2026, 4, 5, 1), 1), (utc(2026, 10, 4, 1), 0)),
                                                    types=(DST, STD), footer=b"AAA-1")),
    ]
    INSTANTS = [utc(2026, 1, 15), utc(2026, 5, 2), utc(2026, 7, 15), utc(2026, 12, 14)]

    def test_records_show_what_glibc_says(self):
        lo, hi = utc(2025, 12, 29), utc(2027, 1, 3)
        for what, data in self.CASES:
            with self.subTest(what), tzif_file(data) as f:
                changes, offsets = REFEREE.changes_on_clock(dict(os.environ, TZ=f.name), lo, hi, 60, self.INSTANTS)
                records = PROBE.records([(t, f.name) for t in self.INSTANTS])
                for t, record in zip(self.INSTANTS, records):
                    now = offsets[t]
                    kind, problem, _ = tzoracle.judge_at(record, changes, t, now)
                    self.assertIsNone(problem, "%s at %d (%s; glibc's changes %s)" % (what, t, kind, changes))


if __name__ == "__main__":
    harness.run_tests()
