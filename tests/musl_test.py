"""The program built on musl, Alpine's C library: a static program whose
report comes from musl's own view of local time.

Usage: musl_test.py SOURCE_DIR BUILD_DIR GLIBC_TZ_PROBE REPORT_TEST

Builds the musl preset under BUILD_DIR/musl, then checks that the program
is static, runs the every-zone sweep with the musl probe (1970-2037), the
process tests and the hostile table against the musl program, and compares
musl's records with glibc's for every zone this year: they may differ only
where musl's own localtime_r differs from glibc's.  It also judges every
kind of TZ of exact_test.py by musl's own brute force (the referee
c_library_changes built on musl), and the map of musl's reading against
musl's scan for every zone from 1850 to 2100, the map of a rule whose
weekday is past INT_MAX against musl's own changes, the block of a file
musl reads by its version byte, and Antarctica/Rothera as docs/musl.md
gives it (-03 in every year where its file holds one transition).  Exits 77 (skipped)
when clang or Debian's musl-dev is missing (scripts/install-deps --tests
installs them), except in CI (CI=true), where that is a failure.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness
import tzoracle
import tzif_files
from tzif_files import tzif

DAY = 86400

SOURCE, BUILD, GLIBC_PROBE, REPORT_TEST = sys.argv[1:5]
TREE = os.path.join(BUILD, "musl")
PROGRAM = os.path.join(TREE, "time_zone_report")
PROBE = os.path.join(TREE, "tz_probe")
REFEREE = tzoracle.Referee(os.path.join(TREE, "c_library_changes"))
HERE = os.path.dirname(os.path.abspath(__file__))


class MuslBuild(unittest.TestCase):
    def test_static_program(self):
        for program in (PROGRAM, PROBE):
            headers = subprocess.run(["readelf", "-l", "-d", program], capture_output=True, text=True,
                                     check=True).stdout
            self.assertNotIn("INTERP", headers, program)  # no dynamic loader
            self.assertNotIn("(NEEDED)", headers, program)  # no shared library

    def test_every_zone_every_year(self):
        r = subprocess.run([sys.executable, os.path.join(HERE, "sweep_test.py"), PROBE],
                           env=dict(os.environ, SWEEP_LIBC="musl"), capture_output=True, text=True)
        print(r.stdout, file=sys.stderr)
        self.assertEqual(r.returncode, 0)

    def test_process_tests(self):
        env = dict(os.environ, TIME_ZONE_REPORT=PROGRAM, TZ_PROBE=PROBE)
        for command in ([REPORT_TEST, "--gtest_filter=Command.*"],
                        [sys.executable, os.path.join(HERE, "hostile_test.py"), PROBE, PROGRAM]):
            with self.subTest(command=command[0]):
                r = subprocess.run(command, env=env, capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stdout[-3000:])

    def test_every_kind_of_tz_by_musls_brute_force(self):
        r = subprocess.run([sys.executable, os.path.join(HERE, "exact_test.py"), PROBE, REFEREE.command],
                           env=dict(os.environ, EXACT_LIBC="musl"), capture_output=True, text=True)
        print(r.stderr[-3000:], file=sys.stderr)
        self.assertIn(r.returncode, (0, harness.SKIPPED), r.stdout[-3000:])
        if r.returncode == harness.SKIPPED:
            self.skipTest("exact_test.py under musl skipped: " +
                          "; ".join(line for line in r.stdout.splitlines() if line.startswith("SKIPPED: ")))

    def test_map_gives_the_scanned_record_every_zone_1850_to_2100(self):
        # musl's map against musl's scan.  Where the two differ, the scan
        # has stepped over changes closer than its step (under musl,
        # "EST5EDT" and its like are rule strings without rules: an hour of
        # standard time a year): musl's own brute force must find the map's
        # record right and the scanned one wrong.
        instants = [harness.instant_in(y) for y in range(1850, 2101)]
        names = tzoracle.zone_names()
        chunks = [[(t, n) for n in share for t in instants] for share in harness.shares(names)]
        mapped = harness.in_threads(harness.Probe(PROBE).records, chunks)
        scanned = harness.in_threads(harness.Probe(PROBE, flags=["--scan-only"]).records, chunks)
        differ = [(q, x, y) for chunk, a, b in zip(chunks, mapped, scanned) for q, x, y in zip(chunk, a, b) if x != y]
        wrong = [problem for problem in harness.in_threads(judge_difference, differ) if problem is not None]
        print("%d zones, 1850-2100: %d records compared, %d differ from the scanned (in %s), "
              "each judged by musl's brute force" % (len(names), len(names) * len(instants), len(differ),
                                                     " ".join(sorted({q[1] for q, _, _ in differ}))), file=sys.stderr)
        self.assertEqual(wrong[:20], [])

    def test_differs_from_glibc_only_where_the_c_libraries_do(self):
        # Where the records differ, musl's own localtime_r must differ from
        # glibc's at some hour of this year: the program reports its C
        # library, and the C libraries alone may disagree.
        now = harness.utc_now()
        names = tzoracle.zone_names()
        queries = [(now, n) for n in names]
        musl, glibc = harness.Probe(PROBE), harness.Probe(GLIBC_PROBE)
        differ = [n for n, a, b in zip(names, musl.records(queries), glibc.records(queries)) if a != b]
        hours = list(range(now - 366 * 86400, now + 366 * 86400, 3600))
        unexplained = [n for n in differ if musl.c_library_offsets(n, hours) == glibc.c_library_offsets(n, hours)]
        print("%d zones: musl's records differ from glibc's for %d (%s)" % (len(names), len(differ), " ".join(differ)),
              file=sys.stderr)
        self.assertEqual(unexplained, [])

    def test_rule_weekday_past_int_max(self):
        # musl reads a weekday past INT_MAX into an int, wrapping, and
        # counts the days to it in int arithmetic, wrapping again: the
        # changes are on days of the month of no such weekday.  The map of
        # its reading of a footer so must be musl's own changes.
        footer = b"XST0XDT,M3.5.2147483647,M10.5.2147483648"
        data = tzif(transitions=((harness.utc(1951, 5, 5), 0),), types=((0, 0),), footer=footer)
        first, last = harness.utc(2025, 12, 1), harness.utc(2027, 2, 1)
        with tempfile.NamedTemporaryFile() as f:
            f.write(data)
            f.flush()
            with open(f.name, "rb") as stdin:
                mapped = harness.Probe(PROBE).change_instants(stdin, first, last)
            found = REFEREE.changes(dict(os.environ, TZ=f.name), first, last)
        self.assertIsNotNone(found, "musl cannot convert an instant of the window")
        changes = [t for t, _, _, _ in found[0]]
        self.assertEqual(len(changes), 2, found)  # daylight time in 2026
        self.assertEqual(mapped, changes)

    def test_transitions_in_the_block_musl_reads(self):
        # Files whose 32-bit block holds two transitions and 64-bit block
        # four, each a change of offset (musl's rules past the last are its
        # first standard type's, +00): transitions_in must count those of
        # the block whose changes musl shows, for each version byte.
        types = ((0, 0), (3600, 0, 4))
        times = [harness.utc(y, 1, 1) for y in (1980, 1985, 1990, 1995)]
        narrow = tuple((t, 1 - i % 2) for i, t in enumerate(times[:2]))
        wide = tuple((t, 1 - i % 2) for i, t in enumerate(times))
        for version in (b"\0", b"1", b"2"):
            data = tzif(version=version, transitions=wide, types=types, v1=dict(transitions=narrow), wide_block=True,
                        tail=b"")
            with self.subTest(version=version), tempfile.NamedTemporaryFile() as f:
                f.write(data)
                f.flush()
                changes, _ = REFEREE.changes_on_clock(dict(os.environ, TZ=f.name), harness.utc(1970, 1, 1),
                                                      harness.utc(2000, 1, 1), 3600)
                self.assertEqual(transitions_in(f.name), len(changes), changes)

    # The TZ values musl refuses in a set-user-ID or otherwise secure
    # process, and those it follows there, by its rule: a name that starts
    # with '/' or '.' (a leading ':' dropped) other than /etc/localtime.
    # Each from /usr/share/zoneinfo, where its relative names are Tokyo's.
    SECURE_NAMES = (
        ("Asia/Tokyo", False),
        (":Asia/Tokyo", False),
        ("JST-9", False),  # a rule string
        ("-", False),  # unset: /etc/localtime
        ("/etc/localtime", False),
        (":/etc/localtime", False),
        ("/usr/share/zoneinfo/Asia/Tokyo", True),
        (":/usr/share/zoneinfo/Asia/Tokyo", True),
        ("/etc//localtime", True),  # not /etc/localtime as written
        ("./Asia/Tokyo", True),
        ("../zoneinfo/Asia/Tokyo", True),
    )

    def test_names_refused_in_a_secure_process(self):
        # The reading's rule, row by row; then, run as root, musl's own
        # answers in a set-user-ID copy of the probe (owned by nobody):
        # UTC for each name refused, the name's own zone for each followed
        # (judged where that zone is not UTC), and the layer's records
        # there the scanned ones.
        values = [tz for tz, _ in self.SECURE_NAMES]
        said = harness.Probe(PROBE).refused_in_secure_process(values)
        self.assertEqual(said, ["refused" if refused else "followed" for _, refused in self.SECURE_NAMES])
        zoneinfo = "/usr/share/zoneinfo"
        if os.geteuid() != 0 or not os.path.exists(os.path.join(zoneinfo, "Asia/Tokyo")):
            harness.skipped("musl in a secure process: not run as root, or no Asia/Tokyo in " + zoneinfo)
            return
        t = harness.utc(2026, 7, 1)
        with tempfile.TemporaryDirectory() as directory:
            os.chmod(directory, 0o755)
            secure = os.path.join(directory, "tz_probe")
            shutil.copy(PROBE, secure)
            os.chown(secure, 65534, -1)
            os.chmod(secure, 0o4755)
            plain_probe, secure_probe = harness.Probe(PROBE), harness.Probe(secure)
            here = os.getcwd()
            os.chdir(zoneinfo)
            self.addCleanup(os.chdir, here)
            for tz, refused in self.SECURE_NAMES:
                with self.subTest(tz=tz):
                    plain = plain_probe.c_library_offsets(tz, [t])[0]
                    in_secure = secure_probe.c_library_offsets(tz, [t])[0]
                    if plain != 0:
                        self.assertEqual(in_secure, 0 if refused else plain)
                    queries = [(t, tz)]
                    self.assertEqual(secure_probe.records(queries),
                                     harness.Probe(secure, flags=["--scan-only"]).records(queries))

    def test_rothera_as_its_file_holds_it(self):
        # docs/musl.md: before a zone file's first transition musl uses the
        # file's first standard-time type, but in a file with a single
        # transition it applies the file's closing rule string to all time.
        # Antarctica/Rothera (-00 until 1 December 1976, then -03) holds one
        # transition in Debian 13's data, so it is at -03 in every year
        # there, and two in Debian 12's.
        zone = "Antarctica/Rothera"
        path = os.path.join(tzoracle.zoneinfo_dir(), zone)
        if not os.path.exists(path):
            self.skipTest("no %s in the zone data" % zone)
        years = (1901, 1950, 1976, 2026, 2100)
        queries = [(harness.utc(y, 6, 1), zone) for y in years]
        probe = harness.Probe(PROBE)
        offsets = probe.c_library_offsets(zone, [t for t, _ in queries])
        reports = [(r.status, r.bias, r.rules()) for r in probe.records(queries)]
        at_minus_3 = (0, 180, (0,) * 16)  # no change in the year, at -03
        if transitions_in(path) == 1:
            self.assertEqual(offsets, [-3 * 3600] * len(years))
            self.assertEqual(reports, [at_minus_3] * len(years))
            return
        # Nothing is missing here, so this is no skip: the file has more
        # transitions, and musl keeps -00 before the first.
        print("\nNOTE: %s under musl: this system's file holds %d transitions, not one (as in Debian 12's data): "
              "checked that musl keeps -00 before the first" % (zone, transitions_in(path)), flush=True)
        self.assertEqual(offsets, [0, 0, 0, -3 * 3600, -3 * 3600])  # 1 June 1976: still -00
        self.assertEqual([reports[0], reports[3], reports[4]], [(0, 0, (0,) * 16), at_minus_3, at_minus_3])
        self.assertNotEqual(reports[2][0], 0)  # 1976: the year of the change


def transitions_in(path):
    """How many transitions the TZif file at `path` holds in the block
    that musl reads: the 32-bit one where the version byte is '1', else
    the 64-bit one (also of a version '\\0' file)."""
    with open(path, "rb") as f:
        data = f.read()
    return tzif_files.header_counts(data, 0 if data[4] == ord("1") else tzif_files.second_header_at(data))["time"]


def judge_difference(difference):
    """None if, by musl's own changes found by brute force, the map's
    record is right and the scanned one wrong; else what is not so."""
    (t, tz), mapped, scanned = difference
    env = dict(os.environ, TZ=tz)
    offset_now = harness.Probe(PROBE).c_library_offsets(tz, [t])[0]
    year_start, year_end = tzoracle.year_bounds(tzoracle.local_year(t, offset_now))
    changes, _ = REFEREE.changes_on_clock(env, year_start - 2 * DAY, year_end + 2 * DAY)
    _, map_problem, _ = tzoracle.judge_at(mapped, changes, t, offset_now)
    _, scan_problem, _ = tzoracle.judge_at(scanned, changes, t, offset_now)
    if map_problem is not None or scan_problem is None:
        return "%s at %d: map %s (%s), scanned %s (%s)" % (tz, t, mapped.line, map_problem, scanned.line,
                                                           scan_problem)
    return None


if __name__ == "__main__":
    missing = harness.missing(harness.MUSL_TOOLCHAIN)
    if missing:
        harness.skip_or_fail_under_ci("the musl build needs " + ", ".join(missing),
                                      "scripts/install-deps --tests installs them")
    harness.build_preset(SOURCE, "musl", TREE)
    harness.run_tests(sys.argv[:1])
