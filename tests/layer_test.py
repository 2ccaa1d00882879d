"""The host layer against an independent reading of the same zone data.

Usage: layer_test.py PATH_TO_TZ_PROBE
"""
import os
import subprocess
import sys
import tempfile
import unittest
import zoneinfo

import harness
import tzoracle
from pinned import EU_RULES, OLD_US_RULES, US_RULES
from harness import utc
from tzif_files import tzif

PROBE = harness.Probe(harness.probe_from_arguments())


def judge_zone(record, name, t):
    """(kind, problem, year) for the record of zone `name` at instant t."""
    now = tzoracle.zoneinfo_offset(zoneinfo.ZoneInfo(name), t)
    changes = tzoracle.zone_changes(name, tzoracle.local_year(t, now))
    return tzoracle.judge_at(record, changes, t, now, tzoracle.month_changes_of(name))


INSTANTS = [utc(2026, 12, 14, 12), utc(2026, 7, 1), utc(2026, 3, 29, 0, 59, 59), utc(2026, 3, 29, 1),
            utc(2021, 1, 1), utc(1995, 6, 1), utc(1985, 11, 1), utc(2037, 12, 31, 23)]
ZONES = ["America/New_York", "Europe/London", "Europe/Dublin", "Australia/Sydney", "Asia/Tokyo", "UTC",
         "America/St_Johns", "Australia/Lord_Howe", "Africa/Casablanca", "America/Sao_Paulo"]


class RepresentativeZones(unittest.TestCase):
    def test_records_match_the_zone_data(self):
        installed = set(tzoracle.zone_names())
        self.assertLessEqual(set(ZONES), installed, "zones every tzdata has")
        queries = [(t, z) for z in ZONES for t in INSTANTS]
        for (t, z), record in zip(queries, PROBE.records(queries)):
            with self.subTest(zone=z, instant=t):
                kind, problem, _ = judge_zone(record, z, t)
                self.assertIsNone(problem, kind)



def date_offset(env, t):
    """`date`'s UTC offset at instant t under `env`, as +HHMM."""
    return subprocess.run(["date", "-d", "@%d" % t, "+%z"], env=env, capture_output=True, text=True,
                          check=True).stdout.strip()


class Est5edt(unittest.TestCase):
    """TZ=EST5EDT, a zone file where the zone data has one and a rule
    string without rules where it has none (README, "Which zone on
    Linux"); `date` agrees with the report on both."""

    NEW_YORK_2006 = ((utc(2006, 4, 2, 7), "-0500", "-0400"), (utc(2006, 10, 29, 6), "-0400", "-0500"))

    def test_file_of_the_zone_data_in_2006(self):
        # Debian 12's tzdata has the file, with New York's past rules:
        # in 2006 the 1st Sunday of April and the last Sunday of October.
        if not os.path.exists(os.path.join(tzoracle.zoneinfo_dir(), "EST5EDT")):
            self.skipTest("no EST5EDT in the zone data (Debian 13 ships it in tzdata-legacy)")
        r = PROBE.records([(utc(2006, 6, 1), "EST5EDT")])[0]
        self.assertEqual((r.status, r.bias, r.daylight_bias), (2, 300, -60))
        self.assertEqual((r.daylight, r.standard), OLD_US_RULES)
        env = dict(os.environ, TZ="EST5EDT")
        for t, before, after in self.NEW_YORK_2006:
            self.assertEqual((date_offset(env, t - 1), date_offset(env, t)), (before, after), t)

    def test_without_a_file_the_defaults_in_every_year(self):
        # Where no file has the name (Debian 13 without tzdata-legacy, here
        # an empty TZDIR), glibc fills in its default rules, the 2nd Sunday
        # of March and the 1st Sunday of November, the same in 2006 as now.
        with tempfile.TemporaryDirectory() as empty:
            probe = PROBE.with_env(TZDIR=empty)
            env = dict(os.environ, TZ="EST5EDT", TZDIR=empty)
            for year in (2006, 2026):
                r = probe.records([(utc(year, 6, 1), "EST5EDT")])[0]
                self.assertEqual((r.daylight, r.standard), US_RULES)
            march_12, november_5 = utc(2006, 3, 12, 7), utc(2006, 11, 5, 6)
            self.assertEqual([date_offset(env, t) for t in (march_12 - 1, march_12, november_5 - 1, november_5)],
                             ["-0500", "-0400", "-0400", "-0500"])


class NameOfNoZone(unittest.TestCase):
    def test_misspelt_name_gives_utc_as_date_does(self):
        # README, "Which zone on Linux": TZ=Foo/Bar names no zone; the C
        # library reads it as a rule string whose offset it cannot read and
        # keeps UTC, which `date` shows under the name Foo.
        if os.path.exists(os.path.join(tzoracle.zoneinfo_dir(), "Foo", "Bar")):
            self.skipTest("the zone data has a zone named Foo/Bar, which this test needs to name no zone")
        t = utc(2026, 12, 14, 12)
        r = PROBE.records([(t, "Foo/Bar")])[0]
        self.assertEqual((r.status, r.bias, r.rules()), (0, 0, (0,) * 16))
        shown = subprocess.run(["date", "-d", "@%d" % t, "+%H:%M %Z %z"], env=dict(os.environ, TZ="Foo/Bar"),
                               capture_output=True, text=True, check=True).stdout.strip()
        self.assertEqual(shown, "12:00 Foo +0000")


class PosixRuleStrings(unittest.TestCase):
    # TZ values that the C library reads as rules, not files.
    STRINGS = [
        "EST5EDT,M3.2.0,M11.1.0",
        "AEST-10AEDT,M10.1.0,M4.1.0/3",           # southern hemisphere
        "IST-1GMT0,M10.5.0,M3.5.0/1",             # negative DST, as Dublin
        "AAA3BBB,M3.5.6/24,M10.5.6/25",           # changes at 24:00 and 25:00
        "<-02>2<-01>,M3.5.0/-1,M10.5.0/0",        # a negative time
        "XXX3YYY,M3.2.0/-167,M11.1.0/167",        # the extreme times
        "ABC-2DEF,J60/2,J300/3",                  # Julian days, 29 February not counted
        "NST3:30NDT,M3.2.0,M11.1.0",              # half-hour offset
        "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",  # 45-minute offset
        "JST-9",                                  # no daylight time
    ]
    INSTANTS = [utc(y, m, 15) for y in (2026, 2028, 2029, 2031) for m in (1, 7)]

    # Zone sources for strings that Python's zoneinfo cannot read in every
    # version (3.11.2 rejects times outside 0-24 h).  zic compiles them to
    # explicit transitions, and the footer it writes must be the string
    # itself, which shows that the source says what the string says.
    ZIC_SOURCES = {
        "XXX3YYY,M3.2.0/-167,M11.1.0/167": (
            "Rule X 2000 max - Mar Sun>=8 -167:00 1:00 D\n"
            "Rule X 2000 max - Nov Sun>=1 167:00 0 S\n"
            "Zone XXX -3:00 X XXX/YYY\n"),
    }

    def reference(self, tz_string, t):
        """(changes in 2025-2032, offset at t) of TZ=tz_string: by zoneinfo
        where it reads the string, else from the string's zone source through
        zic.  Every string's year, widened by any offset, lies in 2025-2032."""
        lo, hi = utc(2025, 1, 1), utc(2033, 1, 1)
        with tempfile.NamedTemporaryFile() as f:
            # No transitions: the footer alone defines the zone.
            f.write(tzif(names=b"UTC\0", footer=tz_string.encode()))
            f.flush()
            f.seek(0)
            try:
                tz = zoneinfo.ZoneInfo.from_file(f)
                return tzoracle.scan_zoneinfo(tz, lo, hi), tzoracle.zoneinfo_offset(tz, t)
            except ValueError:
                if tz_string not in self.ZIC_SOURCES:
                    raise
        changes, footer = tzoracle.compile_zone(self.ZIC_SOURCES[tz_string])
        self.assertEqual(footer, tz_string)
        return [c for c in changes if lo <= c[0] <= hi], tzoracle.offset_from_changes(changes, t)

    def test_rule_strings_match_the_zone_data(self):
        queries = [(t, s) for s in self.STRINGS for t in self.INSTANTS]
        for (t, s), record in zip(queries, PROBE.records(queries)):
            with self.subTest(tz=s, instant=t):
                changes, now = self.reference(s, t)
                kind, problem, _ = tzoracle.judge_at(record, changes, t, now)
                self.assertIsNone(problem, kind)
                self.assertIn(kind, tzoracle.REPRESENTABLE)

    def test_records_worked_out_from_the_strings(self):
        # (TZ, status, DaylightDate, StandardDate) on 14 December 2026.
        cases = [
            ("EST5EDT,M3.2.0,M11.1.0", 1, *US_RULES),
            ("AEST-10AEDT,M10.1.0,M4.1.0/3", 2, (0, 10, 0, 1, 2, 0, 0, 0), (0, 4, 0, 1, 3, 0, 0, 0)),
            # Standard (GMT) is the lower offset: the string's "DST" ends
            # into daylight time on the last Sunday of March at 01:00 GMT.
            ("IST-1GMT0,M10.5.0,M3.5.0/1", 1, *EU_RULES),
            # Zero-based days count 29 February, so in 2026 day 60 is
            # Monday 2 March and day 300 Wednesday 28 October (the 4th; a
            # fixed date, not a last Wednesday).  Python's zoneinfo reads
            # this form one day early, so it cannot referee it.
            ("ABC-2DEF,60/2,300/3", 1, (0, 3, 1, 1, 2, 0, 0, 0), (0, 10, 3, 4, 3, 0, 0, 0)),
        ]
        for tz, status, daylight, standard in cases:
            r = PROBE.records([(utc(2026, 12, 14), tz)])[0]
            self.assertEqual((r.status, r.daylight, r.standard), (status, daylight, standard), tz)


class ScanStep(unittest.TestCase):
    def test_steps_are_shorter_than_any_stretch_between_changes(self):
        # Each step must be shorter than every stretch between two changes
        # that the scan can meet with it: any for the step before 1970, those
        # that start from 1970 on for the other.
        before_1970, since_1970 = PROBE.scan_steps()
        shortest = {"all": None, "since 1970": None}
        for name in tzoracle.zone_names():
            changes, _ = tzoracle.read_tzif(os.path.join(tzoracle.zoneinfo_dir(), name))
            for a, b in zip(changes, changes[1:]):
                stretch = (b[0] - a[0], name, a[0])
                for era in shortest:
                    if (era == "all" or a[0] >= 0) and (shortest[era] is None or stretch < shortest[era]):
                        shortest[era] = stretch
        for era, step in (("all", before_1970), ("since 1970", since_1970)):
            print("shortest stretch between two changes, %s: %d s (%s at %d); step %d s" %
                  ((era,) + shortest[era] + (step,)), file=sys.stderr)
            self.assertLess(step, shortest[era][0])


if __name__ == "__main__":
    harness.run_tests()
