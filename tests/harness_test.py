"""The tests' own machinery, apart from the program's tests: how a test
run ends and says what it skipped (harness.run_tests), what a test does
that this machine cannot run (harness.skip_or_fail_under_ci), instants
written as UTC dates (harness.utc), and the TZif writer (tzif_files.py)
against its walk of the headers and the oracle's reader
(tzoracle.read_tzif), which must agree.

Usage: harness_test.py
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

import harness
import tzoracle
from harness import utc
import tzif_files
from tzif_files import tzif

HERE = os.path.dirname(os.path.abspath(__file__))


def run_script(body, ci=False):
    """(exit status, SKIPPED and FAILED lines) of a script of unittest
    tests, `body`, run by harness.run_tests; under CI=true if `ci`."""
    script = "import sys, unittest\nsys.path.insert(0, %r)\nimport harness\n%s\nharness.run_tests()\n" % (
        HERE, body)
    env = dict(os.environ, CI="true" if ci else "")
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env)
    return r.returncode, [line for line in r.stdout.splitlines() if line.startswith(("SKIPPED: ", "FAILED: "))]


PASSES = textwrap.dedent("""
    class T(unittest.TestCase):
        def test_passes(self):
            pass
    """)


class RunTests(unittest.TestCase):
    def test_exit_status_and_skipped_lines(self):
        cases = [
            ("nothing skipped", PASSES, 0, []),
            ("a part skipped, a test run", 'harness.skipped("a part: no such tool")\n' + PASSES, 0,
             ["SKIPPED: a part: no such tool"]),
            ("a test and a subtest skipped, the subtest's test run", textwrap.dedent("""
                class T(unittest.TestCase):
                    def test_skipped(self):
                        self.skipTest("no such file")
                    def test_with_a_subtest_skipped(self):
                        with self.subTest("one"):
                            self.skipTest("no such zone")
                """), 0, ["SKIPPED: T.test_skipped: no such file",
                          "SKIPPED: T.test_with_a_subtest_skipped [one]: no such zone"]),
            ("every test skipped whole", textwrap.dedent("""
                class T(unittest.TestCase):
                    def test_skipped(self):
                        self.skipTest("no such file")
                    def test_also_skipped(self):
                        self.skipTest("no such tool")
                """), 77, ["SKIPPED: T.test_also_skipped: no such tool",
                           "SKIPPED: T.test_skipped: no such file"]),
            ("a failure beside a skip", textwrap.dedent("""
                class T(unittest.TestCase):
                    def test_fails(self):
                        self.fail()
                    def test_skipped(self):
                        self.skipTest("no such file")
                """), 1, ["SKIPPED: T.test_skipped: no such file"]),
        ]
        for what, body, status, lines in cases:
            with self.subTest(what):
                self.assertEqual(run_script(body), (status, lines))

    def test_what_cannot_run_skips_but_fails_under_ci(self):
        # harness.skip_or_fail_under_ci, of a whole script, of a part of it
        # and of a test: a skip with its reason, or under CI=true a failure.
        whole = 'harness.skip_or_fail_under_ci("no tool", "install it")\n' + PASSES
        part = 'harness.skip_or_fail_under_ci("no tool", "install it", part=True)\n' + PASSES
        test = textwrap.dedent("""
            class T(unittest.TestCase):
                def test_needs_a_tool(self):
                    harness.skip_or_fail_under_ci("no tool", "install it", self)
            """)
        cases = [
            ("the whole script", whole, False, 77, ["SKIPPED: no tool (install it)"]),
            ("the whole script under CI", whole, True, 1, ["FAILED: CI must run this, but no tool"]),
            ("a part", part, False, 0, ["SKIPPED: no tool (install it)"]),
            ("a part under CI", part, True, 1, ["FAILED: CI must run this, but no tool"]),
            ("a test", test, False, 77, ["SKIPPED: T.test_needs_a_tool: no tool (install it)"]),
            ("a test under CI", test, True, 1, []),
        ]
        for what, body, ci, status, lines in cases:
            with self.subTest(what):
                self.assertEqual(run_script(body, ci), (status, lines))


class Instants(unittest.TestCase):
    def test_utc_to_the_second(self):
        # London's clocks go forward at 01:00 UTC on 29 March 2026, which
        # the pinned records straddle to the second (pinned.py).
        self.assertEqual((utc(2026, 3, 29, 0, 59, 59), utc(2026, 3, 29, 1)), (1774745999, 1774746000))


class TzifWriter(unittest.TestCase):
    def test_the_walk_finds_each_block(self):
        # tzif_files.second_header_at and header_counts, over version 1
        # blocks that differ from the 64-bit ones and hold every kind of
        # record a header counts.
        narrow = ((utc(1980, 1, 1), 1), (utc(1990, 1, 1), 0))
        wide = narrow + ((utc(2026, 3, 29, 1), 1), (utc(2026, 10, 25, 1), 0))
        for version in (b"\0", b"1", b"2"):
            for what, extra in (("transitions and types", {}),
                                ("leap seconds and flags", dict(leaps=((utc(1972, 7, 1), 1),), isstd=b"\0\1",
                                                                isut=b"\0\0"))):
                with self.subTest(version=version, what=what):
                    data = tzif(version=version, transitions=wide, types=((0, 0), (3600, 1, 4)),
                                v1=dict(transitions=narrow), wide_block=True, **extra)
                    second = tzif_files.second_header_at(data)
                    self.assertEqual(data[second:second + 5], b"TZif" + version)
                    self.assertEqual((tzif_files.header_counts(data)["time"],
                                      tzif_files.header_counts(data, second)["time"]), (2, 4))
                    self.assertEqual(second + tzif_files.HEADER_SIZE +
                                     tzif_files.block_size(tzif_files.header_counts(data, second), wide=True),
                                     len(data) - len(b"\nUTC0\n"))

    def test_the_oracle_reads_what_the_writer_wrote(self):
        transitions = ((utc(2026, 3, 29, 1), 1), (utc(2026, 10, 25, 1), 0))
        for version in (b"\0", b"2"):
            with self.subTest(version=version), tempfile.NamedTemporaryFile() as f:
                f.write(tzif(transitions=transitions, types=((0, 0), (3600, 1, 4)), version=version,
                             footer=b"GMT0BST,M3.5.0/1,M10.5.0"))
                f.flush()
                changes, footer = tzoracle.read_tzif(f.name)
                self.assertEqual(changes, [(utc(2026, 3, 29, 1), 0, 3600), (utc(2026, 10, 25, 1), 3600, 0)])
                self.assertEqual(footer, "" if version == b"\0" else "GMT0BST,M3.5.0/1,M10.5.0")


if __name__ == "__main__":
    harness.run_tests(sys.argv[:1])
