"""The packages are reproducible: scripts/package --all, run on two copies
of this source in folders of different names and depths, one after the
other (so at different times), the second in another time zone and with
another umask, gives the same Debian packages, the same Windows zip, the
same tarball of the static program and the same SHA256SUMS, byte for byte.
Their time stamps are the commit's, SHA256SUMS is right for every package
(sha256sum -c), and the zip holds LICENSE beside each program.  On a
difference, diffoscope's account of it is shown where diffoscope is
installed.

Of the cross compilers, only arm64's is left on the PATH that
scripts/package sees: each cross build takes a minute or more of the
machine, twice, and every .deb is made alike (the same cpack settings, the
same paths mapped out of the compiler's output), so this machine's .deb
and one cross-built .deb stand for the others.  The others' presets must
be named as skipped, as on a machine without their compilers.

Usage: reproducible_test.py SOURCE_DIR BUILD_DIR

The copies are made and removed under BUILD_DIR.  Without the mingw-w64
cross compilers the zip, and without clang and musl-dev the tarball, are
reported as skipped (in CI, CI=true, that is a failure).
"""
import datetime
import io
import json
import os
import re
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
KEPT_CROSS = "aarch64-linux-gnu-g++"  # the one cross compiler left on the PATH
PACKAGE_SUFFIXES = (".deb", ".zip", ".tar.gz")
DIFFOSCOPE_LIMIT = 20000  # characters of diffoscope's output shown


def commit_time():
    """The seconds of the source's last commit, or None outside git."""
    if shutil.which("git") is None:
        return None  # no git to ask (scripts/install-deps --tests installs it)
    r = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"], capture_output=True, text=True)
    return int(r.stdout) if r.returncode == 0 and r.stdout.strip() else None


def cross_presets():
    """{preset: its compiler} for each linux-* configure preset of
    CMakePresets.json that is not hidden: TRIPLET-g++, of the triplet its
    toolchain file sets (cmake/linux-cross.cmake)."""
    with open(os.path.join(SOURCE, "CMakePresets.json")) as f:
        presets = json.load(f)["configurePresets"]
    compilers = {}
    for preset in presets:
        if preset["name"].startswith("linux-") and not preset.get("hidden"):
            with open(preset["toolchainFile"].replace("${sourceDir}", SOURCE)) as f:
                [triplet] = re.findall(r"^set\(triplet (\S+)\)", f.read(), re.M)
            compilers[preset["name"]] = triplet + "-g++"
    return compilers


def path_without(programs, farm):
    """A PATH of one folder, `farm`, of links to every program on this
    PATH but `programs`."""
    os.makedirs(farm)
    for folder in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if name not in programs and not os.path.lexists(os.path.join(farm, name)):
                os.symlink(os.path.join(folder, name), os.path.join(farm, name))
    return farm


def package(folder, environment, umask):
    """Runs the copy's scripts/package --all; returns its build/packages
    and what it printed."""
    previous = os.umask(umask)
    try:
        r = subprocess.run([os.path.join(folder, "scripts/package"), "--all"], env=environment, check=True,
                           stdout=subprocess.PIPE, text=True)
    finally:
        os.umask(previous)
    return os.path.join(folder, "build", "packages"), r.stdout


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
        cls.windows = not harness.missing(harness.MINGW_COMPILERS)
        cls.static = not harness.missing(harness.MUSL_TOOLCHAIN)
        cls.epoch = commit_time()
        cls.dir = tempfile.TemporaryDirectory(dir=BUILD, prefix="reproducible-")
        cls.cross = cross_presets()
        left_out = set(cls.cross.values()) - {KEPT_CROSS}
        base = dict(os.environ, PATH=path_without(left_out, os.path.join(cls.dir.name, "path")))
        base.pop("SOURCE_DATE_EPOCH", None)  # scripts/package takes the commit's
        if cls.epoch is None:
            # Not a git checkout: the one time stamp is given, and the
            # folders are still compared.
            cls.epoch = harness.utc(2026, 1, 1)
            base["SOURCE_DATE_EPOCH"] = str(cls.epoch)
        runs = [(dict(base, TZ="UTC"), 0o022), (dict(base, TZ="Pacific/Kiritimati"), 0o077)]
        cls.outputs = []
        cls.printed = []
        started = None
        for relative, (environment, umask) in zip(FOLDERS, runs):
            folder = os.path.join(cls.dir.name, relative)
            harness.copy_source(SOURCE, folder)
            if started is not None:
                # The second build two seconds or more after the first.
                time.sleep(max(0.0, started + 2 - time.time()))
            started = time.time()
            out, printed = package(folder, environment, umask)
            cls.outputs.append(out)
            cls.printed.append(printed)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def packages(self):
        names = [sorted(n for n in os.listdir(out) if n.endswith(PACKAGE_SUFFIXES)) for out in self.outputs]
        self.assertEqual(names[0], names[1])
        return names[0]

    def test_same_bytes(self):
        names = self.packages()
        self.assertTrue(any(n.endswith(".deb") for n in names), names)
        self.assertEqual(any(n.endswith(".zip") for n in names), self.windows, names)
        self.assertEqual(any(n.endswith("-static.tar.gz") for n in names), self.static, names)
        for name in names + ["SHA256SUMS"]:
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
                elif name.endswith(".tar.gz"):
                    with open(path, "rb") as f:
                        # RFC 1952: MTIME, 0 when no time is stored.
                        self.assertEqual(int.from_bytes(f.read(8)[4:8], "little"), 0, "a time in the gzip header")
                    with tarfile.open(path) as archive:
                        times = {member.name: member.mtime for member in archive.getmembers()}
                    self.assertEqual({n: t for n, t in times.items() if t != self.epoch}, {})
                else:
                    # A zip holds local time in DOS form, to 2 seconds;
                    # scripts/package writes it in UTC.
                    stamp = datetime.datetime.fromtimestamp(self.epoch, datetime.timezone.utc)
                    expected = stamp.replace(second=stamp.second // 2 * 2).timetuple()[:6]
                    with zipfile.ZipFile(path) as archive:
                        times = {i.filename: i.date_time for i in archive.infolist()}
                    self.assertEqual({n: t for n, t in times.items() if t != expected}, {})

    def test_checksums(self):
        out = self.outputs[0]
        with open(os.path.join(out, "SHA256SUMS")) as f:
            listed = sorted(line.split("  ", 1)[1].rstrip("\n") for line in f)
        self.assertEqual(listed, self.packages())
        check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=out, capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_one_cross_package_and_the_others_named_as_skipped(self):
        # The Debian packages: this machine's, and arm64's where its cross
        # compiler is installed; every other cross preset is named in a
        # line that says it was skipped.
        native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                                check=True).stdout.strip()
        kept = shutil.which(KEPT_CROSS) is not None
        architectures = {n.rsplit("_", 1)[1][:-len(".deb")] for n in self.packages() if n.endswith(".deb")}
        self.assertEqual(architectures, {native} | ({"arm64"} if kept else set()))
        skipped = {line.split(":")[1].strip() for line in self.printed[0].splitlines()
                   if line.startswith("skipped: linux-")}
        self.assertEqual(skipped, {p for p, c in self.cross.items() if c != KEPT_CROSS or not kept})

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
    for what, tools, option in (("the Windows zip", harness.MINGW_COMPILERS, "--windows"),
                                ("the static tarball", harness.MUSL_TOOLCHAIN, "--tests")):
        lacking = harness.missing(tools)
        if lacking:
            harness.skip_or_fail_under_ci("%s: the build needs %s" % (what, ", ".join(lacking)),
                                          "scripts/install-deps %s installs them" % option, part=True)
    harness.run_tests(sys.argv[:1])
