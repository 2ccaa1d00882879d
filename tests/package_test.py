"""The Debian package that cpack makes from a build tree: its fields and
files, the program in it, unpacked, gives the build's report, its documents
are where and as Debian wants them, its version is project()'s, the built
and the packaged program are hardened as Debian's own (hardening-check), and
lintian, where it is installed, finds no error in it.

Usage: package_test.py BUILD_DIR BUILT_TIME_ZONE_REPORT
"""
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness

BUILD, BUILT = sys.argv[1], sys.argv[2]
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC = "usr/share/doc/time-zone-report"
MANUAL_PAGE = "usr/share/man/man1/time_zone_report.1"


def paragraphs(text):
    """The fields of each paragraph of a Debian control-style file, the
    continuation lines of a field joined to its first with newlines."""
    result = []
    for block in text.strip("\n").split("\n\n"):
        fields = {}
        name = None
        for line in block.split("\n"):
            if line.startswith(" ") and name:
                fields[name] += "\n" + line
            else:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        result.append(fields)
    return result


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        subprocess.run(["cpack", "-G", "DEB", "-B", cls.dir.name, "--config",
                        os.path.join(BUILD, "CPackConfig.cmake")], check=True, stdout=subprocess.DEVNULL)
        [cls.deb] = glob.glob(os.path.join(cls.dir.name, "*.deb"))
        cls.root = os.path.join(cls.dir.name, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        listing = subprocess.run(["dpkg-deb", "-c", cls.deb], capture_output=True, text=True, check=True).stdout
        # "./usr/bin/time_zone_report" is the last word of each line.
        cls.files = {line.split()[-1][2:] for line in listing.splitlines()}

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def unpacked(self, path):
        with open(os.path.join(self.root, path), "rb") as f:
            return f.read()

    def test_fields(self):
        self.assertEqual(self.field("Package"), "time-zone-report")
        self.assertEqual(self.field("Depends"), "libc6")
        self.assertTrue(os.path.basename(self.deb).startswith("time-zone-report_"), self.deb)
        # The maintainer is the build tree's cache variable, which a
        # distributor sets at configure time.
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            [configured] = re.findall(r"^TIME_ZONE_REPORT_MAINTAINER:STRING=(.*)$", f.read(), re.M)
        self.assertEqual(self.field("Maintainer"), configured)

    def test_program(self):
        self.assertIn("usr/bin/time_zone_report", self.files)
        for zone in ("America/New_York", "Asia/Tokyo"):
            env = dict(os.environ, TZ=zone)
            packaged = subprocess.run([os.path.join(self.root, "usr/bin/time_zone_report")], env=env,
                                      capture_output=True, check=True)
            built = subprocess.run([BUILT], env=env, capture_output=True, check=True)
            self.assertEqual(packaged.stdout, built.stdout, zone)
            harness.read_report(packaged.stdout.decode())  # 17 lines, each in its place and form

    def test_program_links_glibcs_reading_alone(self):
        # The layer's library holds musl's reading on every Linux build; the
        # glibc program must not link it, nor import what it uses
        # (docs/performance.md).
        symbols = subprocess.run(["nm", "-C", BUILT], capture_output=True, text=True, check=True).stdout
        self.assertIn("posix_tz::", symbols)  # the program's own names are there to be seen
        self.assertNotIn("musl", symbols)

    def changelog_name(self):
        # Debian policy: a native package (a version without a Debian
        # revision, no "-") has one changelog, changelog.gz; any other has
        # changelog.Debian.gz.
        native = "-" not in self.field("Version")
        return "changelog.gz" if native else "changelog.Debian.gz"

    def test_documents_are_gzipped_for_debian(self):
        self.assertNotIn(MANUAL_PAGE, self.files, "the manual page is not compressed")
        other_name = {"changelog.gz": "changelog.Debian.gz", "changelog.Debian.gz": "changelog.gz"}
        self.assertNotIn(DOC + "/" + other_name[self.changelog_name()], self.files)
        for path in (MANUAL_PAGE + ".gz", DOC + "/" + self.changelog_name()):
            with self.subTest(path):
                self.assertIn(path, self.files)
                header = self.unpacked(path)[:10]
                # RFC 1952: magic, deflate; FLG bit 3 set when a file name
                # follows; MTIME 0 when no time is stored; XFL 2 for the
                # slowest, best compression (gzip -9n gives all three).
                self.assertEqual(header[:3], b"\x1f\x8b\x08")
                self.assertEqual(header[3] & 0x08, 0, "a file name is stored")
                self.assertEqual(int.from_bytes(header[4:8], "little"), 0, "a time stamp is stored")
                self.assertEqual(header[8], 2, "not gzip's best compression")
        # The source's page, with the package's version filled in.
        with open(os.path.join(SOURCE, "docs/time_zone_report.1.in"), "rb") as f:
            source_page = f.read()
        self.assertIn(b"@PROJECT_VERSION@", source_page.splitlines()[0])
        expected = source_page.replace(b"@PROJECT_VERSION@", self.field("Version").encode())
        self.assertEqual(gzip.decompress(self.unpacked(MANUAL_PAGE + ".gz")), expected)

    def test_version_is_the_projects(self):
        # project() in CMakeLists.txt is the one place the version is
        # written; the package, its changelog (test_changelog) and its
        # manual page (above) take it from there.
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            [project_version] = re.findall(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M)
        with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
            [declared] = re.findall(r"^project\(time_zone_report VERSION (\S+)", f.read(), re.M)
        self.assertEqual(project_version, declared)
        self.assertEqual(self.field("Version"), declared)
        self.assertTrue(os.path.basename(self.deb).startswith("time-zone-report_%s_" % declared), self.deb)

    def test_changelog(self):
        lines = gzip.decompress(self.unpacked(DOC + "/" + self.changelog_name())).decode().splitlines()
        # The latest entry: "SOURCE (VERSION) DISTRIBUTION; urgency=U", and
        # its trailer " -- MAINTAINER  DATE".
        heading = re.fullmatch(r"time-zone-report \(([^)]+)\) [a-z-]+; urgency=[a-z]+", lines[0])
        self.assertTrue(heading, lines[0])
        self.assertEqual(heading.group(1), self.field("Version"))
        trailer = next(line for line in lines if line.startswith(" -- "))
        self.assertRegex(trailer, r"^ -- .+  \w{3}, \d{1,2} \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$")
        self.assertEqual(trailer[4:].split("  ")[0], self.field("Maintainer"))

    def test_copyright(self):
        self.assertIn(DOC + "/copyright", self.files)
        header, *files = paragraphs(self.unpacked(DOC + "/copyright").decode())
        self.assertEqual(header["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        [everything] = [p for p in files if p.get("Files") == "*"]
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read()
        notice = re.search(r"^Copyright \(c\) (.+)$", licence, re.M).group(1)
        self.assertEqual(everything["Copyright"], notice)
        # The licence's name, then its text: each line indented by one
        # space, a blank line written as " .".
        name, *text = everything["License"].split("\n")
        self.assertEqual(name, "Expat")
        terms = licence[licence.index("Permission"):].strip()
        self.assertEqual("\n".join("" if line == " ." else line[1:] for line in text), terms)

    def test_hardened_as_debian_hardens(self):
        # hardening-check (devscripts) reads the ELF file: PIE, the stack
        # protector's and the fortified functions' symbols, the RELRO
        # segment and BIND_NOW.  Stack clash and control-flow protection it
        # cannot always see (no large frames here; the CET marks only where
        # the C library's start files carry them too), so those two lines
        # are shown, not judged.
        checker = shutil.which("hardening-check")
        if not checker:
            harness.skip_or_fail_under_ci("hardening-check is not installed",
                                          "devscripts; scripts/install-deps --tests installs it", self)
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            if re.search(r"^TIME_ZONE_REPORT_HARDENING:BOOL=OFF$", f.read(), re.M):
                self.skipTest("this build tree is not hardened (TIME_ZONE_REPORT_HARDENING=OFF, as in the sanitize "
                              "and fuzz presets); the test preset's tree is checked")
        required = ["Position Independent Executable", "Stack protected", "Fortify Source functions",
                    "Read-only relocations", "Immediate binding"]
        for name, program in (("built", BUILT), ("packaged", os.path.join(self.root, "usr/bin/time_zone_report"))):
            with self.subTest(program=name):
                run = subprocess.run([checker, program], capture_output=True, text=True)
                print("\nhardening-check, the %s program:\n%s" % (name, run.stdout), flush=True)
                answers = dict(line.strip().split(": ", 1) for line in run.stdout.splitlines()[1:] if ": " in line)
                for check in required:
                    self.assertTrue(answers.get(check, "").startswith("yes"), "%s: %s" % (check, answers.get(check)))

    def test_lintian_finds_no_error(self):
        lintian = shutil.which("lintian")
        if not lintian:
            harness.skip_or_fail_under_ci("lintian is not installed", "scripts/install-deps --tests installs it", self)
        run = subprocess.run([lintian, self.deb], capture_output=True, text=True)
        output = run.stdout + run.stderr
        # On a line of its own, after unittest's "test_... ... ".
        print("\nlintian's output:\n" + output, flush=True)
        errors = [line for line in run.stdout.splitlines() if line.startswith("E: ")]
        self.assertFalse(errors, "lintian reports errors (its whole output is above):\n" + "\n".join(errors))
        # 0: no error; 1: errors (listed above); anything else: lintian
        # itself failed and checked nothing.
        self.assertIn(run.returncode, (0, 1), output)


if __name__ == "__main__":
    harness.run_tests(sys.argv[:1])
