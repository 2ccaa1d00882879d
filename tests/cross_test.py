"""The Linux program cross-built with Debian's cross compilers for every
other Debian release architecture: 64-bit ARM (arm64), 32-bit ARM with and
without hardware floating point (armhf, armel), 32-bit x86 (i386), 64-bit
LoongArch (loong64), 64-bit little-endian POWER (ppc64el), 64-bit RISC-V
(riscv64) and big-endian IBM Z (s390x); run here under qemu's user-mode
emulator, with the target's C library from Debian's cross packages (-L).
An architecture whose cross compiler is not installed and that apt has no
package for on this release (loong64's on Debian 12) is left out, and the
test says so in a SKIPPED line.

Usage: cross_test.py SOURCE_DIR BUILD_DIR NATIVE_TZ_PROBE NATIVE_TIME_ZONE_REPORT

Builds the linux-* presets under BUILD_DIR, side by side, with the layer's
probe, and checks for each build: the executables are for its processor;
every zone's record equals the native build's, now and in 1950, 2037, 2039
and 2100, and so does the program's report for a few zones; where time_t
was once 32 bits (armhf, armel, i386; and arm64, tested so from the start),
with the clock moved to 2038 and 2040, New York's rules are its real ones;
cpack makes a Debian package of the build's architecture.  Also checks that
configure refuses a time_t narrower than 64 bits where the C library offers
a wider one.

The clock is moved by faketime where qemu is a dynamically linked program
(Debian 12's own): faketime preloads its library into qemu, whose clock
calls serve the emulated program's.  A statically linked qemu (Debian 13's,
and the one from Debian 12's backports) takes no preloaded library; there
the emulated program itself gets one, fixed_clock.cpp, built here for the
target.  A zone whose rules change in 2038 shows that the program saw the
moved clock.

Exits 77 (skipped) when a cross compiler that apt has, qemu-user, or
faketime for a dynamically linked qemu, is missing (scripts/install-deps
--cross installs them), except in CI (CI=true), where that is a failure.
"""
import collections
import datetime
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zoneinfo

import harness
import tzoracle
from harness import utc

SOURCE, BUILD, NATIVE_PROBE, NATIVE_PROGRAM = sys.argv[1:5]
HERE = os.path.dirname(os.path.abspath(__file__))
CLOCKS = {}  # preset: how its clock is moved, from clocks()

# elf_flags: what readelf says of the ABI, where two architectures share
# a processor; past_2038: run with the clock moved past 2038.
Target = collections.namedtuple("Target", "triplet qemu elf_class machine elf_flags debian_architecture past_2038")
TARGETS = {
    "linux-arm64": Target("aarch64-linux-gnu", "qemu-aarch64", "ELF64", "AArch64", None, "arm64", True),
    "linux-armhf": Target("arm-linux-gnueabihf", "qemu-arm", "ELF32", "ARM", "hard-float ABI", "armhf", True),
    "linux-armel": Target("arm-linux-gnueabi", "qemu-arm", "ELF32", "ARM", "soft-float ABI", "armel", True),
    "linux-i386": Target("i686-linux-gnu", "qemu-i386", "ELF32", "Intel 80386", None, "i386", True),
    "linux-loong64": Target("loongarch64-linux-gnu", "qemu-loongarch64", "ELF64", "LoongArch", None, "loong64", False),
    "linux-ppc64el": Target("powerpc64le-linux-gnu", "qemu-ppc64le", "ELF64", "PowerPC64", "abiv2", "ppc64el", False),
    "linux-riscv64": Target("riscv64-linux-gnu", "qemu-riscv64", "ELF64", "RISC-V", None, "riscv64", False),
    "linux-s390x": Target("s390x-linux-gnu", "qemu-s390x", "ELF64", "IBM S/390", None, "s390x", False),
}
# Zones whose reports are compared line for line with the native program's:
# two hemispheres, one without changes, one with a negative save in its data.
PROGRAM_ZONES = ["America/New_York", "Australia/Sydney", "Asia/Tokyo", "Europe/Dublin"]
# A zone whose rules change in 2038: New York's of 1987-2006 (the 1st
# Sunday of April to the last Sunday of October) until 2037, its real ones
# from 2038 on.  Its report shows which year the program saw.
LATER_ZONE = """
Rule	Later	1987	2037	-	Apr	Sun>=1	2:00	1:00	D
Rule	Later	1987	2037	-	Oct	lastSun	2:00	0	S
Rule	Later	2038	max	-	Mar	Sun>=8	2:00	1:00	D
Rule	Later	2038	max	-	Nov	Sun>=1	2:00	0	S
Zone	Cross/Later	-5:00	Later	E%sT
"""
# New York's rules, as its data has them from 2007 on: the 2nd Sunday of
# March to the 1st Sunday of November, at 02:00.
NEW_YORK_RULES = {"DaylightDate": {"wMonth": 3, "wDay": 2, "wDayOfWeek": 0, "wHour": 2},
                  "StandardDate": {"wMonth": 11, "wDay": 1, "wDayOfWeek": 0, "wHour": 2}}
# Faked dates (New York's local time) and the state in force then: 1 is
# standard time, 2 daylight time.  10 January 2038 is before the end of a
# 32-bit time_t (19 January), but its year's scan reaches past it.
FAKE_DATES = [("2038-01-10 12:00:00", 1), ("2038-06-01 12:00:00", 2), ("2040-06-01 12:00:00", 2)]


def unavailable_targets():
    """{preset: why} for the architectures this release cannot build: no
    cross compiler installed, and none that apt could install."""
    unavailable = {}
    for preset, target in TARGETS.items():
        package = "g++-" + target.triplet
        if shutil.which(target.triplet + "-g++") is None and not harness.apt_offers(package):
            unavailable[preset] = "no %s-g++, and apt has no %s on this release" % (target.triplet, package)
    return unavailable


def tools():
    """The programs and files the cross-builds need: each target's
    compiler, qemu and sysroot, and faketime where it moves a clock."""
    needed = ["dpkg-deb", "readelf"]
    for t in TARGETS.values():
        needed += [t.triplet + "-g++", t.qemu, os.path.join(sysroot(t), "lib")]
    return needed + (["faketime"] if "faketime" in CLOCKS.values() else [])


def qemu_is_dynamic(target):
    """True if the target's qemu is a dynamically linked program, which
    faketime can reach."""
    headers = subprocess.run(["readelf", "-l", shutil.which(target.qemu)], capture_output=True, text=True,
                             check=True).stdout
    return "INTERP" in headers


def clocks():
    """How each build's clock is moved: "faketime" through qemu, or
    "fixed_clock" preloaded into the emulated program."""
    if any(shutil.which(t.qemu) is None for t in TARGETS.values()) or shutil.which("readelf") is None:
        return {}
    return {preset: "faketime" if qemu_is_dynamic(t) else "fixed_clock" for preset, t in TARGETS.items()}


def sysroot(target):
    return "/usr/" + target.triplet


def tree(preset):
    return os.path.join(BUILD, preset)


def fixed_clock(preset):
    return os.path.join(tree(preset), "fixed_clock.so")


def build(preset):
    harness.build_preset(SOURCE, preset, tree(preset), "-DTIME_ZONE_REPORT_PROBE=ON",
                         "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON")
    # With the program's own requests for a 64-bit time_t (CMakeLists.txt).
    subprocess.run([TARGETS[preset].triplet + "-g++", "-D_FILE_OFFSET_BITS=64", "-D_TIME_BITS=64", "-O2", "-Wall",
                    "-Wextra", "-Werror", "-fPIC", "-shared", "-o", fixed_clock(preset),
                    os.path.join(HERE, "fixed_clock.cpp")], check=True)


def emulated(preset, program, args=(), fake_date=None, **kwargs):
    """Runs `program` of a cross-build under qemu; with `fake_date` (New
    York's local time), on a clock moved to that date: by faketime around
    qemu, whose preloaded library qemu keeps from the emulated program
    (-U LD_PRELOAD), or by fixed_clock.so preloaded into the emulated
    program."""
    target = TARGETS[preset]
    command = [target.qemu, "-U", "LD_PRELOAD", "-L", sysroot(target)]
    if fake_date is not None and CLOCKS[preset] == "faketime":
        command = ["faketime", fake_date] + command
    elif fake_date is not None:
        command += ["-E", "LD_PRELOAD=" + fixed_clock(preset),
                    "-E", "FIXED_CLOCK_SECONDS=%d" % unix_time(fake_date, "America/New_York")]
    return subprocess.run(command + [program] + list(args), capture_output=True, **kwargs)


def emulated_records(preset, queries):
    """The probe of `preset`'s tree, run under qemu-user."""
    target = TARGETS[preset]
    return harness.Probe([target.qemu, "-L", sysroot(target), os.path.join(tree(preset), "tz_probe")]).records(queries)


def unix_time(text, zone):
    """The instant faketime makes of a date: local time in the zone of TZ
    (New York's, or the same in the zone that shows the year)."""
    local = datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")
    return int(local.replace(tzinfo=zoneinfo.ZoneInfo(zone)).timestamp())


def c_library(preset, flags):
    """sizeof(time_t) in bytes and the glibc version of a target, as a
    program compiled with `flags` finds them at run time."""
    target = TARGETS[preset]
    with tempfile.TemporaryDirectory() as d:
        source = os.path.join(d, "c_library.cpp")
        with open(source, "w") as f:
            f.write('#include <gnu/libc-version.h>\n#include <stdio.h>\n#include <time.h>\n'
                    'int main() { printf("%zu %s\\n", sizeof(time_t), gnu_get_libc_version()); }\n')
        program = os.path.join(d, "c_library")
        subprocess.run([target.triplet + "-g++"] + flags + [source, "-o", program], check=True)
        size, version = emulated(preset, program, text=True, check=True).stdout.split()
    return int(size), tuple(int(x) for x in version.split(".")[:2])


class CrossBuilds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zone_dir = tempfile.TemporaryDirectory()
        source = os.path.join(cls.zone_dir.name, "later.zi")
        with open(source, "w") as f:
            f.write(LATER_ZONE)
        harness.zic(source, cls.zone_dir.name)
        cls.later_zone = ":" + os.path.join(cls.zone_dir.name, "Cross", "Later")

    @classmethod
    def tearDownClass(cls):
        cls.zone_dir.cleanup()

    def test_executables_are_for_the_target(self):
        for preset, target in TARGETS.items():
            for program in ("time_zone_report", "tz_probe"):
                with self.subTest(preset=preset, program=program):
                    header = subprocess.run(["readelf", "-h", os.path.join(tree(preset), program)],
                                            capture_output=True, text=True, check=True).stdout
                    self.assertRegex(header, r"Class:\s+%s\n" % target.elf_class)
                    self.assertRegex(header, r"Machine:\s+%s\n" % re.escape(target.machine))
                    if target.elf_flags:
                        self.assertRegex(header, r"Flags:.*%s" % target.elf_flags)

    def test_every_zone_as_native(self):
        instants = [harness.utc_now(), utc(1950, 1, 15, 12), utc(2037, 7, 1, 12), utc(2039, 1, 15, 12),
                    utc(2100, 7, 1, 12)]
        queries = [(t, name) for name in tzoracle.zone_names() for t in instants]
        native = harness.Probe(NATIVE_PROBE).records(queries)
        # Each architecture's probe under its qemu, side by side.
        emulated = dict(zip(TARGETS, harness.in_threads(lambda preset: emulated_records(preset, queries), TARGETS)))
        for preset in TARGETS:
            with self.subTest(preset=preset):
                cross = emulated[preset]
                self.assertEqual(len(cross), len(queries))
                differ = ["%s at %d" % (q[1], q[0]) for q, a, b in zip(queries, cross, native) if vars(a) != vars(b)]
                print("%s: %d zones at %d instants, %d records differ from the native build's %s" %
                      (preset, len(queries) // len(instants), len(instants), len(differ), differ[:10]),
                      file=sys.stderr)
                self.assertEqual(differ, [])

    def test_program_as_native(self):
        for zone in PROGRAM_ZONES:
            env = dict(os.environ, TZ=zone)
            native = subprocess.run([NATIVE_PROGRAM], env=env, capture_output=True, check=True).stdout
            harness.read_report(native.decode())  # 17 lines, each in its place and form
            for preset in TARGETS:
                with self.subTest(preset=preset, zone=zone):
                    r = emulated(preset, os.path.join(tree(preset), "time_zone_report"), env=env)
                    self.assertEqual((r.returncode, r.stderr), (0, b""))
                    self.assertEqual(r.stdout, native)

    def test_later_zone_tells_the_year(self):
        """The zone that shows the faked clock reached the program has other
        rules this year, unless this year is 2038 or later."""
        if datetime.date.today().year >= 2038:
            self.skipTest("this year already has the zone's later rules")
        r = subprocess.run([NATIVE_PROGRAM], env=dict(os.environ, TZ=self.later_zone), capture_output=True,
                           text=True, check=True)
        _, rules = harness.read_report(r.stdout)
        self.assertEqual((rules["DaylightDate"]["wMonth"], rules["DaylightDate"]["wDay"]), (4, 1))
        self.assertEqual((rules["StandardDate"]["wMonth"], rules["StandardDate"]["wDay"]), (10, 5))

    def test_new_york_past_2038(self):
        cases = [(preset, date, status, zone) for preset, target in TARGETS.items() if target.past_2038
                 for date, status in FAKE_DATES for zone in ("America/New_York", self.later_zone)]

        def run(case):
            preset, date, _, zone = case
            return emulated(preset, os.path.join(tree(preset), "time_zone_report"), fake_date=date,
                            env=dict(os.environ, TZ=zone), text=True)

        for (preset, date, status, zone), r in zip(cases, harness.in_threads(run, cases)):
            with self.subTest(preset=preset, date=date, zone=zone):
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                got_status, rules = harness.read_report(r.stdout)
                # The plain facts.
                self.assertEqual(got_status, status)
                for rule, members in NEW_YORK_RULES.items():
                    for member, value in members.items():
                        self.assertEqual(rules[rule][member], value, (rule, member))
                # And the native layer's record at the same instant.
                instant = unix_time(date, "America/New_York")
                [native] = harness.Probe(NATIVE_PROBE).records([(instant, zone)])
                self.assertEqual(got_status, native.status)
                self.assertEqual(harness.report_rules_as_record(rules), (native.daylight, native.standard))

    def test_debian_package(self):
        native = subprocess.run([NATIVE_PROGRAM], env=dict(os.environ, TZ="America/New_York"), capture_output=True,
                                check=True).stdout
        for preset, target in TARGETS.items():
            with self.subTest(preset=preset), tempfile.TemporaryDirectory() as d:
                subprocess.run(["cpack", "-B", d], cwd=tree(preset), check=True, stdout=subprocess.DEVNULL)
                [deb] = glob.glob(os.path.join(d, "*.deb"))
                self.assertTrue(deb.endswith("_%s.deb" % target.debian_architecture), deb)
                info = subprocess.run(["dpkg-deb", "--info", deb], capture_output=True, text=True, check=True).stdout
                self.assertRegex(info, r"\n Architecture: %s\n" % target.debian_architecture)
                root = os.path.join(d, "root")
                subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
                packaged = os.path.join(root, "usr/bin/time_zone_report")
                # Stripped by the cross-build's own strip, and still runs.
                sections = [subprocess.run(["readelf", "-S", p], capture_output=True, text=True, check=True).stdout
                            for p in (os.path.join(tree(preset), "time_zone_report"), packaged)]
                self.assertIn(".symtab", sections[0])
                self.assertNotIn(".symtab", sections[1])
                r = emulated(preset, packaged, env=dict(os.environ, TZ="America/New_York"), check=True)
                self.assertEqual(r.stdout, native)

    @unittest.skipUnless("linux-armhf" in TARGETS, "no armhf build on this release")
    def test_configure_refuses_narrow_time_t(self):
        """armhf with the 64-bit time_t requests undone: configure fails if
        time_t is then narrower than 64 bits and the C library (glibc 2.34 or
        later) has a wider one; it warns with an older glibc."""
        undo = ["-U_TIME_BITS", "-U_FILE_OFFSET_BITS"]
        size, glibc = c_library("linux-armhf", undo)
        narrow = os.path.join(BUILD, "linux-armhf-narrow-time")
        shutil.rmtree(narrow, ignore_errors=True)
        r = subprocess.run(["cmake", "--preset", "linux-armhf", "-B", narrow, "-DCMAKE_CXX_FLAGS=" + " ".join(undo)],
                           cwd=SOURCE, capture_output=True, text=True)
        print("armhf without the requests: %d-bit time_t, glibc %d.%d; configure exits %d" %
              (size * 8, glibc[0], glibc[1], r.returncode), file=sys.stderr)
        if size >= 8:
            self.assertEqual(r.returncode, 0, r.stderr)
        elif glibc >= (2, 34):
            self.assertNotEqual(r.returncode, 0)
            self.assertIn("time_t is narrower than 64 bits", r.stderr)
        else:
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("has no wider one", r.stderr)


def note():
    """Which qemu and sysroots ran the builds, and armhf's default time_t."""
    versions = []
    for target in TARGETS.values():
        out = subprocess.run([target.qemu, "--version"], capture_output=True, text=True, check=True).stdout
        versions.append("%s (%s) -L %s" % (out.splitlines()[0], shutil.which(target.qemu), sysroot(target)))
    armhf = "no armhf build"
    if "linux-armhf" in TARGETS:
        size, glibc = c_library("linux-armhf", [])
        armhf = "armhf's default time_t %d bits, glibc %d.%d" % (size * 8, glibc[0], glibc[1])
    ways = {"faketime": "faketime (%s) around qemu, a dynamically linked program" % shutil.which("faketime"),
            "fixed_clock": "tests/fixed_clock.cpp preloaded into the emulated program (qemu is statically linked)"}
    moved = "; ".join("%s by %s" % (preset, ways[way]) for preset, way in CLOCKS.items())
    print("NOTE: cross builds run under %s; clock moved for %s; %s" % ("; ".join(versions), moved, armhf))
    sys.stdout.flush()


if __name__ == "__main__":
    for preset, why in unavailable_targets().items():
        harness.skipped("%s (%s): %s" % (TARGETS[preset].debian_architecture, preset, why))
        del TARGETS[preset]
    CLOCKS.update(clocks())
    missing = harness.missing(tools())
    if missing:
        harness.skip_or_fail_under_ci("the Linux cross-builds need " + ", ".join(missing),
                                      "scripts/install-deps --cross installs them")
    note()
    harness.in_threads(build, TARGETS)
    harness.run_tests(sys.argv[:1])
