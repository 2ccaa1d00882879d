"""The records pinned by hand over tests/zones/ (pinned.py): one zone for
each convention of docs/linux-conventions.md, and the fixtures New York,
London, Dublin, Jerusalem, Tokyo and EST5EDT.

Usage: conventions_test.py PATH_TO_TZ_PROBE

The zone sources are compiled with zic into a directory of this test's
own, named by TZDIR, so the records do not depend on the machine's zone
data.
"""
import datetime
import os
import tempfile
import unittest

import harness
import pinned

PROBE = harness.probe_from_arguments()
ZONES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zones")


class Conventions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tzdir = tempfile.TemporaryDirectory()
        for source in pinned.SOURCES:
            harness.zic(os.path.join(ZONES, source), cls.tzdir.name)

    @classmethod
    def tearDownClass(cls):
        cls.tzdir.cleanup()

    def test_each_zone_gives_the_record_worked_out_by_hand(self):
        probe = harness.Probe(PROBE).with_env(TZDIR=self.tzdir.name)
        records = probe.records([(case[1], case[0]) for case in pinned.PINNED])
        for case, r in zip(pinned.PINNED, records):
            zone, t, status, bias, daylight_bias, daylight, standard, standard_name, daylight_name = case
            with self.subTest(zone=zone, instant=datetime.datetime.fromtimestamp(t, datetime.timezone.utc)):
                got = {"status": r.status, "Bias": r.bias, "StandardBias": r.standard_bias,
                       "DaylightBias": r.daylight_bias, "DaylightDate": r.daylight, "StandardDate": r.standard,
                       "StandardName": r.standard_name, "DaylightName": r.daylight_name}
                want = {"status": status, "Bias": bias, "StandardBias": 0, "DaylightBias": daylight_bias,
                        "DaylightDate": daylight, "StandardDate": standard, "StandardName": standard_name,
                        "DaylightName": daylight_name}
                self.assertEqual(got, want)


if __name__ == "__main__":
    harness.run_tests()
