"""The static program on musl as a container runs it: `scripts/package
--static`, on a copy of this source, makes its tarball; the tarball holds
the program, its manual page (the Debian package's), LICENSE and a README,
owned by 0:0 with fixed modes; `file` calls the program statically linked,
with no interpreter; and, unpacked into an empty root (a folder with nothing
but the program, and for the zone names a copy of this machine's zone
data), run there with nothing else in its environment but TZ, it gives the
same report as the native (glibc) program gives for the same TZ, run here
at the same time:
  - a zone name with the zone data (New York, Sydney);
  - no TZ, with the zone data and New York's file as /etc/localtime;
  - the rule string EST5EDT,M3.2.0,M11.1.0 with no zone data at all;
  - no TZ, no zone data and no /etc/localtime: UTC's report;
and with no zone data, New York's name does not give New York's report
(so the root really holds no zone data of this machine's).

The root is entered with chroot where this process may (as root), else
with `unshare -r -R` where the kernel lets a user make a user namespace;
where neither works the program runs in place with an empty environment,
and the cases that need the root's emptiness are reported as skipped.

Usage: static_test.py SOURCE_DIR BUILD_DIR NATIVE_TIME_ZONE_REPORT

Exits 77 (skipped) when clang or Debian's musl-dev is missing
(scripts/install-deps --tests installs them), except in CI (CI=true), where
that is a failure.
"""
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

import harness

SOURCE, BUILD, NATIVE = sys.argv[1:4]
ZONEINFO = "/usr/share/zoneinfo"
MANUAL_PAGE = "usr/share/man/man1/time_zone_report.1.gz"
LOCALTIME_ZONE = "America/New_York"  # /etc/localtime of the root with zone data
# Why the runs in an empty root are skipped where there is no way in.
NO_EMPTY_ROOT = ("no way into an empty root: neither chroot (needs root) nor `unshare -r -R` (needs user "
                 "namespaces) works here")
# The cases: what is run, its TZ (None: unset), whether the root holds the
# zone data, and the TZ under which the native program gives the answer.
CASES = [
    ("New York by name", "America/New_York", True, "America/New_York"),
    ("Sydney by name", "Australia/Sydney", True, "Australia/Sydney"),
    ("no TZ, New York's /etc/localtime", None, True, LOCALTIME_ZONE),
    ("a rule string, no zone data", "EST5EDT,M3.2.0,M11.1.0", False, "EST5EDT,M3.2.0,M11.1.0"),
    ("no TZ, no zone data, no /etc/localtime", None, False, "UTC0"),
]


def declared_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        [version] = re.findall(r"^project\(time_zone_report VERSION (\S+)", f.read(), re.M)
    return version


def works(command):
    """True if `command` runs and exits 0."""
    try:
        return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


def way_into_a_root():
    """The command that, followed by a root's folder and a program's path
    in it, runs the program in that root; None where there is none.  Each
    is tried on this machine's own root with true."""
    chroot, unshare, true = shutil.which("chroot"), shutil.which("unshare"), shutil.which("true")
    if chroot and os.geteuid() == 0 and works([chroot, "/", true]):
        return [chroot]
    if unshare and works([unshare, "-r", "-R", "/", true]):
        return [unshare, "-r", "-R"]
    return None


class StaticProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(dir=BUILD, prefix="static-")
        copy = os.path.join(cls.dir.name, "source")
        harness.copy_source(SOURCE, copy)
        subprocess.run([os.path.join(copy, "scripts/package"), "--static"], check=True, stdout=subprocess.DEVNULL)
        packages = os.path.join(copy, "build", "packages")
        cls.name = "time_zone_report-%s-linux-x86_64-static" % declared_version()
        cls.tarball = os.path.join(packages, cls.name + ".tar.gz")
        [cls.deb] = glob.glob(os.path.join(packages, "*.deb"))
        cls.unpacked = os.path.join(cls.dir.name, "unpacked")
        with tarfile.open(cls.tarball) as archive:
            cls.members = archive.getmembers()
            archive.extractall(cls.unpacked)
        cls.program = os.path.join(cls.unpacked, cls.name, "time_zone_report")
        # Two roots: the program alone, and the program with the zone data.
        cls.roots = {}
        for zone_data in (False, True):
            root = os.path.join(cls.dir.name, "root-with-zone-data" if zone_data else "root-empty")
            os.mkdir(root)
            shutil.copy2(cls.program, os.path.join(root, "time_zone_report"))
            if zone_data and os.path.isfile(os.path.join(ZONEINFO, LOCALTIME_ZONE)):
                shutil.copytree(ZONEINFO, root + ZONEINFO, symlinks=True)
                os.mkdir(os.path.join(root, "etc"))
                shutil.copy(os.path.join(ZONEINFO, LOCALTIME_ZONE), os.path.join(root, "etc/localtime"))
            cls.roots[zone_data] = root
        cls.enter = way_into_a_root()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def run_static(self, tz, zone_data):
        """The static program's CompletedProcess, in its root where this
        machine can enter one, else in place; its environment TZ alone."""
        env = {} if tz is None else {"TZ": tz}
        if self.enter is None:
            return subprocess.run([self.program], env=env, cwd=self.unpacked, capture_output=True, text=True)
        return subprocess.run(self.enter + [self.roots[zone_data], "/time_zone_report"], env=env,
                              capture_output=True, text=True)

    def native(self, tz):
        return subprocess.run([NATIVE], env={"TZ": tz}, capture_output=True, text=True, check=True).stdout

    def test_tarball_contents(self):
        files = {"LICENSE": 0o644, "README": 0o644, "time_zone_report": 0o755, "time_zone_report.1": 0o644}
        expected = dict({self.name: (tarfile.DIRTYPE, 0o755)},
                        **{self.name + "/" + f: (tarfile.REGTYPE, mode) for f, mode in files.items()})
        self.assertEqual({m.name: (m.type, m.mode) for m in self.members}, expected)
        self.assertEqual({(m.uid, m.gid) for m in self.members}, {(0, 0)})
        folder = os.path.join(self.unpacked, self.name)
        with open(os.path.join(SOURCE, "LICENSE"), "rb") as a, open(os.path.join(folder, "LICENSE"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        # The manual page is the Debian package's, uncompressed.
        extracted = os.path.join(self.dir.name, "deb")
        subprocess.run(["dpkg-deb", "-x", self.deb, extracted], check=True)
        with gzip.open(os.path.join(extracted, MANUAL_PAGE)) as a, open(folder + "/time_zone_report.1", "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_statically_linked(self):
        file_command = shutil.which("file")
        if file_command is None:
            harness.skip_or_fail_under_ci("file is not installed",
                                          "lintian, which scripts/install-deps --tests installs, needs it", self)
        said = subprocess.run([file_command, "-b", self.program], capture_output=True, text=True,
                              check=True).stdout
        print("\nfile: " + said, flush=True)
        self.assertIn("statically linked", said)
        self.assertNotIn("interpreter", said)
        headers = subprocess.run(["readelf", "-l", "-d", self.program], capture_output=True, text=True,
                                 check=True).stdout
        self.assertNotIn("INTERP", headers)
        self.assertNotIn("(NEEDED)", headers)

    def test_reports_in_an_empty_root(self):
        if self.enter is not None:
            how = [os.path.basename(self.enter[0])] + self.enter[1:]
            print("\nNOTE: the empty roots are entered with " + " ".join(how), flush=True)
        for what, tz, zone_data, native_tz in CASES:
            with self.subTest(what):
                # Without an empty root, the program runs in place with an
                # empty environment but TZ.
                if self.enter is None and (tz is None or not zone_data):
                    self.skipTest(NO_EMPTY_ROOT)
                if zone_data and not all(os.path.isfile(os.path.join(ZONEINFO, z)) for z in (native_tz, LOCALTIME_ZONE)):
                    self.skipTest("this machine's zone data lacks %s or %s" % (native_tz, LOCALTIME_ZONE))
                expected = self.native(native_tz)
                run = self.run_static(tz, zone_data)
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                self.assertEqual(harness.read_report(run.stdout), harness.read_report(expected))

    def test_empty_root_holds_no_zone_data(self):
        # The name alone, in the root without zone data: not New York's
        # report, which this machine's zone data would give.
        if self.enter is None:
            self.skipTest(NO_EMPTY_ROOT)
        run = self.run_static("America/New_York", False)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertNotEqual(harness.read_report(run.stdout), harness.read_report(self.native("America/New_York")))


if __name__ == "__main__":
    missing = harness.missing(harness.MUSL_TOOLCHAIN)
    if missing:
        harness.skip_or_fail_under_ci("the static program needs " + ", ".join(missing),
                                      "scripts/install-deps --tests installs them")
    harness.run_tests(sys.argv[:1])
