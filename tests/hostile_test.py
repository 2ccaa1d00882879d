"""The program in environments that are wrong: whatever TZ or the zone
files hold, it writes 17 well-formed lines whose rules fit its status, and
exits 0 with nothing on standard error; and where the layer maps the zone
data, its record is the one that scanning the year gives.

Usage: hostile_test.py TZ_PROBE TIME_ZONE_REPORT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness
import tzoracle
from tzif_files import COUNT_NAMES, tzif

PROBE = harness.Probe(harness.probe_from_arguments())
REPORT = sys.argv.pop(1) if len(sys.argv) > 1 else "time_zone_report"
UNSET = None  # TZ left out of the environment: /etc/localtime

# A zone as New York's file holds it, in short: EST and EDT from 2007 to
# 2009, then the footer.  The broken files below are cut from it or
# counted wrong in it.
NEW_YORK = tzif(transitions=[(1173596400, 1), (1194156000, 0), (1205046000, 1), (1225605600, 0),
                             (1236495600, 1), (1257055200, 0)],
                types=[(-18000, 0, 0), (-14400, 1, 4)], names=b"EST\0EDT\0", footer=b"EST5EDT,M3.2.0,M11.1.0")
HUGE = 0x7f7f7f7f  # a count no file of this size can hold
BROKEN_FILES = {
    "truncated": tzif(transitions=[(1173596400, 1)], types=[(-18000, 0, 0), (-14400, 1, 4)],
                      names=b"EST\0EDT\0", cut=60),  # inside the first data block
    "cut_in_data": NEW_YORK[:len(NEW_YORK) // 2],
    "corrupt": tzif(transitions=[(1173596400, 1)], types=[(-18000, 0, 0), (-14400, 1, 4)], names=b"EST\0EDT\0",
                    counts=dict.fromkeys(COUNT_NAMES, HUGE), v1={"counts": dict.fromkeys(COUNT_NAMES, HUGE)}),
    "empty": b"",
}


def hostile_names(directory):
    """TZ values that are wrong in every way the program may meet: names
    and files."""
    return [UNSET, "", ":", "garbage!!", "A" * 10000, ":" + "/" * 10000, "/no/such/zone", ":No/Such_Zone",
            "/etc/passwd", "/usr/share/zoneinfo", "/"] + [os.path.join(directory, f) for f in BROKEN_FILES]


# POSIX rule strings at the edges of what the C library takes.
HOSTILE_RULE_STRINGS = [
    "AAA24:59:59BBB-24:59:59,M3.2.0,M11.1.0",
    "AAA-24:59:59BBB24:59:59,M3.2.0/167,M11.1.0/-167",
    "AAA25BBB,M3.2.0,M11.1.0",
    "EST5EDT,M12.5.6/24,M1.1.0/0",
    "EST5EDT,M12.5.6/167,J1/-167",
    "AAA5BBB,M3.2.0/2,M3.2.0/4",  # two hours of daylight time
    "AAA5BBB,M3.2.0/4,M3.2.0/2",  # two hours of standard time
    "AAA5BBB,M3.2.0/2,M3.2.0/2",  # both at once
    "AAA5BBB4,J365/24,J1/0",
    "AAA5BBB,0/0,365/24",
    "AAA5BBB-14,M3.2.0,M11.1.0",  # daylight 19 hours ahead
    "AAA0BBB-0:00:01,M3.2.0,M11.1.0",  # a one-second shift
    "<+0030>-0:30<-0030>0:30,M6.1.0,M6.2.0",
    "EST5EDT,M13.1.0,M11.1.0",
    "EST5EDT,M3.6.0,M11.0.0",
    "EST5EDT,",
    "EST5EDT,M3.2.0",
]


def label(tz):
    return "TZ unset" if tz is UNSET else "TZ=" + tz[:80]


def report_problem(run):
    """None if `run` of the program exited 0 with nothing on standard
    error and 17 lines whose rules fit its status; else what is wrong."""
    if run.returncode != 0 or run.stderr:
        return "exit status %d, standard error %r" % (run.returncode, run.stderr[:200])
    try:
        status, rules = harness.read_report(run.stdout)
    except ValueError as e:
        return str(e)
    if not run.stdout.endswith("\n"):
        return "no newline after the 17th line"
    daylight, standard = harness.report_rules_as_record(rules)
    return tzoracle.check_rules(status, daylight, standard)


class Hostile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix="time_zone_report_test.")
        for name, data in BROKEN_FILES.items():
            with open(os.path.join(cls.directory, name), "wb") as f:
                f.write(data)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.directory)

    def test_time_zone_settings(self):
        for tz in hostile_names(self.directory) + HOSTILE_RULE_STRINGS:
            with self.subTest(label(tz)):
                run = subprocess.run([REPORT], env=PROBE.env_with_tz(tz), capture_output=True, text=True, timeout=60)
                # musl 1.2.3's localtime_r reads past a zone file whose
                # header counts are corrupt and is killed by SIGSEGV; the
                # program cannot be sounder than its C library there.
                dies = PROBE.c_library_dies(tz)
                if dies:
                    self.assertEqual(run.returncode, -dies)
                else:
                    self.assertIsNone(report_problem(run))

    def test_zone_map_gives_the_scanned_record(self):
        # Where the layer takes from the zone data the instants at which
        # the offset changes, its record must be the one that scanning
        # gives, for names and files whose offsets last longer than the
        # scan's step.  (Rule strings can make shorter ones, which the scan
        # misses: exact_test.py judges them by the C library's own brute
        # force.)  The starts of 1850, 1970 and 2100, and noon on 14
        # December 2026, the day of the README's example.
        instants = [harness.utc(1850, 1, 1), harness.utc(1970, 1, 1), harness.utc(2026, 12, 14, 12),
                    harness.utc(2100, 1, 1)]
        for tz in hostile_names(self.directory):
            with self.subTest(label(tz)):
                if PROBE.c_library_dies(tz):
                    continue
                self.assertEqual(PROBE.compare_with_scan(tz, instants), (0, ""))

    def test_no_localtime_file(self):
        # In a private mount namespace, an empty /etc hides /etc/localtime
        # from the program alone.
        unshare = "/usr/bin/unshare"
        if os.geteuid() != 0 or not os.access(unshare, os.X_OK) or \
                subprocess.run([unshare, "-m", "true"], capture_output=True).returncode != 0:
            self.skipTest("needs root and unshare for a private mount namespace")
        run = subprocess.run([unshare, "-m", "/bin/sh", "-c",
                              'mount -t tmpfs none /etc && test ! -e /etc/localtime && exec "$0"', REPORT],
                             env=PROBE.env_with_tz(UNSET), capture_output=True, text=True, timeout=60)
        self.assertIsNone(report_problem(run))
        self.assertTrue(run.stdout.startswith("GetTimeZoneInformation returns 0,\n"), run.stdout[:40])


if __name__ == "__main__":
    harness.run_tests()
