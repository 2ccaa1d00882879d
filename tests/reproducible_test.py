"""The packages are reproducible: scripts/package --windows, run on two
copies of this source in folders of different names and depths, one after
the other (so at different times), the second in another time zone and with
another umask, gives the same Debian package and the same Windows zip, byte
for byte.  Their time stamps are the commit's, and the zip holds LICENSE
beside each program.  On a difference, diffoscope's account of it is shown
where diffoscope is installed.

Usage: reproducible_test.py SOURCE_DIR BUILD_DIR

The copies are made and removed under BUILD_DIR.  Without the mingw-w64
cross compilers only the Debian package is compared, and the zip is
reported as skipped (in CI, CI=true, that is a failure).
"""
import datetime
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

import harness

SOURCE, BUILD = sys.argv[1], sys.argv[2]
# Two folders whose paths differ in name and in length.
FOLDERS = ["first/time_zone_report", "second-build-elsewhere/deeper/tzr"]
WINDOWS_TOOLS = ["i686-w64-mingw32-g++", "x86_64-w64-mingw32-g++"]
DIFFOSCOPE_LIMIT = 20000  # characters of diffoscope's output shown


def copy_source(destination):
    """The source as it is now, with its .git (a folder, or in a worktree
    the file naming one), without the build trees."""
    top = os.path.abspath(SOURCE)
    shutil.copytree(top, destination, symlinks=True,
                    ignore=lambda folder, names: ["build"] if os.path.abspath(folder) == top else [])


def commit_time():
    """The seconds of the source's last commit, or None outside git."""
    if shutil.which("git") is None:
        return None  # no git to ask (scripts/install-deps --tests installs it)
    r = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"], capture_output=True, text=True)
    return int(r.stdout) if r.returncode == 0 and r.stdout.strip() else None


def package(folder, environment, umask, windows):
    """Runs the copy's scripts/package; returns its build/packages."""
    previous = os.umask(umask)
    try:
        subprocess.run([os.path.join(folder, "scripts/package")] + (["--windows"] if windows else []),
                       env=environment, check=True, stdout=subprocess.DEVNULL)
    finally:
        os.umask(previous)
    return os.path.join(folder, "build", "packages")


def show_difference(first, second):
    diffoscope = shutil.which("diffoscope")
    if not diffoscope:
        return "diffoscope is not installed (scripts/install-deps --tests installs it) to show how they differ"
    r = subprocess.run([diffoscope, "--text", "-", first, second], capture_output=True, text=True)
    text = r.stdout + r.stderr
    if len(text) > DIFFOSCOPE_LIMIT:
        text = text[:DIFFOSCOPE_LIMIT] + "\n[... %d more characters]" % (len(text) - DIFFOSCOPE_LIMIT)
    return "diffoscope:\n" + text


class ReproduciblePackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.windows = all(shutil.which(t) for t in WINDOWS_TOOLS)
        cls.epoch = commit_time()
        base = dict(os.environ)
        base.pop("SOURCE_DATE_EPOCH", None)  # scripts/package takes the commit's
        if cls.epoch is None:
            # Not a git checkout: the one time stamp is given, and the
            # folders are still compared.
            cls.epoch = harness.utc(2026, 1, 1)
            base["SOURCE_DATE_EPOCH"] = str(cls.epoch)
        cls.dir = tempfile.TemporaryDirectory(dir=BUILD, prefix="reproducible-")
        runs = [(dict(base, TZ="UTC"), 0o022), (dict(base, TZ="Pacific/Kiritimati"), 0o077)]
        cls.outputs = []
        started = None
        for relative, (environment, umask) in zip(FOLDERS, runs):
            folder = os.path.join(cls.dir.name, relative)
            copy_source(folder)
            if started is not None:
                # The second build two seconds or more after the first.
                time.sleep(max(0.0, started + 2 - time.time()))
            started = time.time()
            cls.outputs.append(package(folder, environment, umask, cls.windows))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def packages(self):
        names = [sorted(n for n in os.listdir(out) if n.endswith((".deb", ".zip"))) for out in self.outputs]
        self.assertEqual(names[0], names[1])
        return names[0]

    def test_same_bytes(self):
        names = self.packages()
        self.assertTrue(any(n.endswith(".deb") for n in names), names)
        self.assertEqual(any(n.endswith(".zip") for n in names), self.windows, names)
        for name in names:
            with self.subTest(package=name):
                first, second = (os.path.join(out, name) for out in self.outputs)
                with open(first, "rb") as a, open(second, "rb") as b:
                    same = a.read() == b.read()
                self.assertTrue(same, "%s differs between the two builds; %s" %
                                (name, show_difference(first, second)))

    def test_time_stamps_are_the_commits(self):
        for name in self.packages():
            path = os.path.join(self.outputs[0], name)
            with self.subTest(package=name):
                if name.endswith(".deb"):
                    for part in ("--fsys-tarfile", "--ctrl-tarfile"):
                        tar = subprocess.run(["dpkg-deb", part, path], capture_output=True, check=True).stdout
                        with tarfile.open(fileobj=io.BytesIO(tar)) as archive:
                            times = {member.name: member.mtime for member in archive.getmembers()}
                        self.assertEqual({n: t for n, t in times.items() if t != self.epoch}, {}, part)
                else:
                    # A zip holds local time in DOS form, to 2 seconds;
                    # scripts/package writes it in UTC.
                    stamp = datetime.datetime.fromtimestamp(self.epoch, datetime.timezone.utc)
                    expected = stamp.replace(second=stamp.second // 2 * 2).timetuple()[:6]
                    with zipfile.ZipFile(path) as archive:
                        times = {i.filename: i.date_time for i in archive.infolist()}
                    self.assertEqual({n: t for n, t in times.items() if t != expected}, {})

    def test_zip_holds_the_licence(self):
        if not self.windows:
            self.skipTest("no Windows zip without the mingw-w64 cross compilers")
        [name] = [n for n in self.packages() if n.endswith(".zip")]
        with open(os.path.join(SOURCE, "LICENSE"), "rb") as f:
            licence = f.read()
        with zipfile.ZipFile(os.path.join(self.outputs[0], name)) as archive:
            files = {i.filename for i in archive.infolist() if not i.is_dir()}
            self.assertEqual(files, {"x86/LICENSE", "x86/bin/time_zone_report.exe",
                                     "x64/LICENSE", "x64/bin/time_zone_report.exe"})
            for folder in ("x86", "x64"):
                self.assertEqual(archive.read(folder + "/LICENSE"), licence)


if __name__ == "__main__":
    missing = [t for t in WINDOWS_TOOLS if shutil.which(t) is None]
    if missing and harness.under_ci():
        print("FAILED: CI must compare the Windows zip too, but the build needs " + ", ".join(missing))
        sys.exit(1)
    if missing:
        print("SKIPPED: the Windows zip: the build needs %s (scripts/install-deps --windows installs them)" %
              ", ".join(missing), flush=True)
    result = unittest.main(argv=sys.argv[:1], verbosity=2, exit=False).result
    for test, reason in result.skipped:
        print("SKIPPED: " + test.id().rsplit(".", 1)[-1] + ": " + reason)
    sys.exit(0 if result.wasSuccessful() else 1)
