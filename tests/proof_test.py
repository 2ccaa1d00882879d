"""The proof from the zone file that a year has no change: where the layer
takes it, the record must be exactly the record that scanning gives.

Usage: proof_test.py PATH_TO_TZ_PROBE
PROOF_FIRST_YEAR and PROOF_LAST_YEAR change the years of the every-zone
comparison (1850-2100).
"""
import concurrent.futures
import datetime
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import tzoracle

PROBE = sys.argv.pop(1) if len(sys.argv) > 1 else "tz_probe"
FIRST_YEAR = int(os.environ.get("PROOF_FIRST_YEAR", 1850))
LAST_YEAR = int(os.environ.get("PROOF_LAST_YEAR", 2100))


def utc(*args):
    return int(datetime.datetime(*args, tzinfo=datetime.timezone.utc).timestamp())


def records(queries, *flags):
    text = "".join("%d %s\n" % q for q in queries)
    return subprocess.run([PROBE, *flags], input=text, capture_output=True, text=True, check=True).stdout


def tzif(version=b"2", transitions=(), types=((0, 0),), footer=b"UTC0", leap=0, tail=None):
    """A TZif file: `transitions` as (time, type index), `types` as (UTC
    offset, is DST), the footer (None for none), and `leap` leap-second
    records.  `tail`, if given, replaces everything after the v2 data."""
    names = b"AAA\0"

    def block(time_format, time_size):
        header = b"TZif" + version + b"\0" * 15 + struct.pack(
            ">6l", 0, 0, leap, len(transitions), len(types), len(names))
        data = b"".join(struct.pack(">" + time_format, t) for t, _ in transitions)
        data += bytes(i for _, i in transitions)
        data += b"".join(struct.pack(">lBB", offset, dst, 0) for offset, dst in types) + names
        data += b"".join(struct.pack(">" + time_format + "l", 78796800 + i, i + 1) for i in range(leap))
        return header + data

    v1 = block("l", 4)
    if version == b"\0":
        return v1
    end = b"\n" + footer + b"\n" if footer is not None else b""
    return v1 + block("q", 8) + (end if tail is None else tail)


class EveryZone(unittest.TestCase):
    def test_proof_gives_the_scanned_record_every_year(self):
        # One instant a year, in a different month each year.
        years = range(FIRST_YEAR, LAST_YEAR + 1)
        instants = [utc(y, y % 12 + 1, 15, 12) for y in years]
        names = tzoracle.zone_names()
        jobs = max(1, min(os.cpu_count() or 1, 8))
        chunks = [[(t, n) for n in names[i::jobs] for t in instants] for i in range(jobs)]
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            proved = list(pool.map(records, chunks))
            scanned = list(pool.map(lambda c: records(c, "--scan-only"), chunks))
        differ = []
        for chunk, a, b in zip(chunks, proved, scanned):
            for q, x, y in zip(chunk, a.splitlines(), b.splitlines()):
                if x != y:
                    differ.append("%s at %d: %s / scanned %s" % (q[1], q[0], x, y))
        print("%d zones, %d-%d: %d records compared, %d differ" %
              (len(names), FIRST_YEAR, LAST_YEAR, len(names) * len(instants), len(differ)), file=sys.stderr)
        self.assertEqual(differ[:20], [])


class HandMadeFiles(unittest.TestCase):
    JST = (32400, 0)
    OLD_DST = (36000, 1)
    LAST_1951 = utc(1951, 9, 8, 15)
    TRANSITIONS_TO_1951 = ((utc(1951, 5, 5, 15), 1), (LAST_1951, 0))
    # (what, file, proves 2026)
    CASES = [
        ("no transitions", tzif(footer=b"UTC0"), True),
        # glibc uses the first type in a file without transitions and
        # ignores the footer: checked by the comparison with the scan below.
        ("no transitions, footer with daylight time", tzif(footer=b"EST5EDT,M3.2.0,M11.1.0"), True),
        ("last transition before, footer standard", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                                          footer=b"JST-9"), True),
        ("quoted footer name", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                    footer=b"<+09>-9"), True),
        ("footer with daylight time", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                           footer=b"JST-9JDT,M5.1.0,M9.2.6/25"), False),
        ("last transition in the year", tzif(transitions=((utc(2026, 3, 1), 1), (utc(2026, 9, 1), 0)),
                                             types=(JST, OLD_DST), footer=b"JST-9"), False),
        ("version 1", tzif(version=b"\0", transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST)), False),
        ("leap seconds", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST), footer=b"JST-9", leap=2),
         False),
        ("no footer", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST), footer=None), False),
        ("empty footer", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST), footer=b""), False),
        ("footer without offset", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST), footer=b"JST"),
         False),
        ("text after the footer", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                       tail=b"\nJST-9\nJST-9\n"), False),
        ("footer too long", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST),
                                 footer=b"<" + b"A" * 200 + b">-9"), False),
        ("cut in the v2 data", tzif(transitions=TRANSITIONS_TO_1951, types=(JST, OLD_DST))[:120], False),
        ("not TZif", b"#!/bin/sh\n" * 20, False),
    ]
    YEAR_2026 = (utc(2025, 12, 30), utc(2027, 1, 2))

    def test_what_each_file_proves(self):
        for what, data, proves in self.CASES:
            with self.subTest(what), tempfile.NamedTemporaryFile() as f:
                f.write(data)
                f.flush()
                with open(f.name, "rb") as stdin:
                    out = subprocess.run([PROBE, "--prove", *map(str, self.YEAR_2026)], stdin=stdin,
                                         capture_output=True, text=True, check=True).stdout
                self.assertEqual(out.strip(), "1" if proves else "0")

    def test_window_before_the_last_transition_is_not_proved(self):
        with tempfile.NamedTemporaryFile() as f:
            f.write(self.CASES[2][1])
            f.flush()
            for first, last, proves in ((self.LAST_1951 - 1, utc(1952, 1, 1), "0"),
                                        (self.LAST_1951, utc(1952, 1, 1), "1")):
                with open(f.name, "rb") as stdin:
                    out = subprocess.run([PROBE, "--prove", str(first), str(last)], stdin=stdin,
                                         capture_output=True, text=True, check=True).stdout
                self.assertEqual(out.strip(), proves, first)

    def test_records_equal_the_scanned_ones(self):
        instants = [utc(y, m, 15) for y in (1950, 1951, 2026, 2100) for m in (1, 7)]
        for what, data, _ in self.CASES:
            with self.subTest(what), tempfile.NamedTemporaryFile() as f:
                f.write(data)
                f.flush()
                r = subprocess.run([PROBE, "--compare-with-scan", *map(str, instants)],
                                   env=dict(os.environ, TZ=f.name), capture_output=True, text=True)
                self.assertEqual((r.returncode, r.stdout), (0, ""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
