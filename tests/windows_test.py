"""The Windows builds: cross-compiled with mingw-w64, checked by inspection,
and both run under Wine against the native build: the 64-bit program under
64-bit Wine, the 32-bit one under Debian's 32-bit Wine (an i386 Linux
program, which runs natively where the kernel runs i386 programs, and
through qemu-i386 where scripts/install-deps --windows registered it as the
binfmt_misc handler for i386 programs).

Usage: windows_test.py SOURCE_DIR BUILD_DIR NATIVE_TIME_ZONE_REPORT

The Windows programs are built under BUILD_DIR, from the source's presets.

Where Wine is not installed and apt has no Wine package (wine64) on this
release, the programs are built and checked by inspection, and the run under
Wine is skipped, with that reason on a SKIPPED line.

Exits 77 (skipped) when the cross-compilers or their objdump are not on this
machine, Wine is not installed but apt has it, or 32-bit Wine cannot start
(scripts/install-deps --windows sets all this up), except in CI (CI=true),
where that is a failure.
"""
import os
import shutil
import subprocess
import sys
import unittest

import harness

SOURCE, BUILD, NATIVE = sys.argv[1], sys.argv[2], sys.argv[3]
BUILDS = {
    # preset: (objdump, the format objdump names, the Wine loader that runs it)
    "windows-x86": ("i686-w64-mingw32-objdump", "pei-i386", "/usr/lib/wine/wine"),
    "windows-x64": ("x86_64-w64-mingw32-objdump", "pei-x86-64", "/usr/lib/wine/wine64"),
}
# The PE's DllCharacteristics that Windows' own mitigations need: ASLR
# (DYNAMIC_BASE), DEP (NX_COMPAT), and on x64 addresses anywhere in the
# 64-bit space (HIGH_ENTROPY_VA).
MITIGATIONS = {"windows-x86": {"DYNAMIC_BASE", "NX_COMPAT"},
               "windows-x64": {"DYNAMIC_BASE", "NX_COMPAT", "HIGH_ENTROPY_VA"}}
WINESERVER = "/usr/lib/wine/wineserver"

SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll"}
# Zones whose Windows data in Wine is right.  Wine is no referee for zones
# it gets wrong, so do not add them here.  Wine 8.0 (Debian 12) gets wrong
# Europe/Dublin, Africa/Casablanca, Australia/Lord_Howe and
# Antarctica/Troll.  Wine 10.0 (Debian 13), the 64-bit program against the
# native build for every zone in December 2026, differs for
# Africa/Cairo, Africa/Casablanca, Africa/El_Aaiun, America/Edmonton,
# America/Havana, America/Inuvik, America/Rainy_River, America/Vancouver,
# America/Winnipeg, America/Yellowknife, Antarctica/Troll,
# Australia/Lord_Howe, Europe/Dublin and Europe/Prague.
ZONES = ["America/New_York", "Australia/Sydney", "Asia/Tokyo", "Europe/London"]
QEMU_I386 = "/usr/bin/qemu-i386"
I386_HANDLER = "/proc/sys/fs/binfmt_misc/qemu-i386"


# Why the programs are not run under Wine here; empty where they are.
NO_WINE = []


def missing_wine():
    return harness.missing([loader for _, _, loader in BUILDS.values()])


def i386_path():
    """How this machine runs i386 programs such as 32-bit Wine: "qemu" when
    the binfmt_misc handler is registered (it then takes every i386
    program), else "native i386".  Where binfmt_misc is not mounted (a
    chroot, say) the handlers cannot be seen, and it says so."""
    if not os.path.exists(os.path.join(os.path.dirname(I386_HANDLER), "status")):
        return "native i386, or a kernel handler not visible here (binfmt_misc is not mounted)"
    try:
        with open(I386_HANDLER) as f:
            return "qemu" if f.readline().strip() == "enabled" else "native i386"
    except OSError:
        return "native i386"


def wine32_starts():
    """None if 32-bit Wine starts here, else why not."""
    try:
        r = subprocess.run([BUILDS["windows-x86"][2], "--version"], capture_output=True, timeout=120)
    except OSError as e:
        return "32-bit Wine cannot start (%s): no i386 support in the kernel, and no i386 binfmt_misc handler" % e
    return None if r.returncode == 0 else "32-bit Wine exits %d: %s" % (r.returncode, r.stderr.decode().strip())


def executable(preset):
    return os.path.join(BUILD, preset, "time_zone_report.exe")


def runtime_dir(preset):
    """A runtime directory of the loader's own, private as the XDG base
    directory rules ask: Wine 10 says on standard error that
    XDG_RUNTIME_DIR "is invalid or not set" when it has none."""
    path = os.path.join(BUILD, preset, "runtime")
    os.makedirs(path, mode=0o700, exist_ok=True)
    os.chmod(path, 0o700)
    return path


def wine_prefix(preset):
    return os.path.join(BUILD, preset, "wineprefix")


def wine_environment(preset, tz):
    return dict(os.environ, TZ=tz, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                WINEPREFIX=wine_prefix(preset), XDG_RUNTIME_DIR=runtime_dir(preset))


def run_wine(preset, args, tz, launcher=()):
    """Runs the program of `preset` under its Wine loader, in a prefix of
    its own (a prefix made by 64-bit Wine cannot start 32-bit programs)."""
    command = list(launcher) + [BUILDS[preset][2], executable(preset)] + args
    return subprocess.run(command, env=wine_environment(preset, tz), capture_output=True, timeout=300)


def remove_wine_prefixes():
    """Stops each prefix's wineserver and removes the prefix: about 1.3 GB
    each, made anew by the next run in about 15 s."""
    for preset in BUILDS:
        if os.path.isdir(wine_prefix(preset)) and os.access(WINESERVER, os.X_OK):
            subprocess.run([WINESERVER, "-k"], env=wine_environment(preset, "UTC"), capture_output=True, timeout=60)
            subprocess.run([WINESERVER, "-w"], env=wine_environment(preset, "UTC"), capture_output=True, timeout=60)
        shutil.rmtree(wine_prefix(preset), ignore_errors=True)


def native_report(zone):
    return subprocess.run([NATIVE], env=dict(os.environ, TZ=zone), capture_output=True, check=True).stdout


class Executables(unittest.TestCase):
    def test_headers_and_imports(self):
        for preset, (objdump, fmt, _) in BUILDS.items():
            with self.subTest(preset=preset):
                exe = executable(preset)
                header = subprocess.run([objdump, "-f", exe], capture_output=True, text=True, check=True).stdout
                self.assertIn("file format " + fmt, header)
                private = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
                self.assertRegex(private, r"Subsystem\s+00000003\s+\(Windows CUI\)")
                dlls = {line.split(":", 1)[1].strip().lower() for line in private.splitlines()
                        if "DLL Name:" in line}
                self.assertIn("kernel32.dll", dlls)
                self.assertLessEqual(dlls, SYSTEM_DLLS)
                # objdump names each flag of DllCharacteristics on a line of
                # its own, after the field's hexadecimal value.
                lines = private.splitlines()
                start = next(i for i, line in enumerate(lines) if line.startswith("DllCharacteristics"))
                flags = set()
                for line in lines[start + 1:]:
                    if not line.startswith("\t") or not line.strip():
                        break
                    flags.add(line.strip())
                self.assertLessEqual(MITIGATIONS[preset], flags, private)


class UnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if NO_WINE:
            raise unittest.SkipTest(NO_WINE[0])
        # The first start of each loader creates its prefix, and says so.
        for preset in BUILDS:
            run_wine(preset, [], "UTC")

    def test_report_form_and_arguments(self):
        for preset in BUILDS:
            with self.subTest(preset=preset):
                plain = run_wine(preset, [], "America/New_York")
                self.assertEqual(plain.returncode, 0)
                self.assertEqual(plain.stderr, b"")
                # The Windows C run-time writes text mode: CRLF line ends.
                lines = plain.stdout.split(b"\r\n")
                self.assertEqual(lines[-1], b"")
                self.assertNotIn(b"\n", b"".join(lines))
                harness.read_report(plain.stdout.replace(b"\r\n", b"\n").decode())  # 17 lines in place and form
                for args in (["--help"], ["a", "b c", "", "%d%s"]):
                    r = run_wine(preset, args, "America/New_York")
                    self.assertEqual((r.returncode, r.stdout, r.stderr), (0, plain.stdout, b""), args)

    def test_agrees_with_the_native_build(self):
        # Wine answers from its copy of Windows' own zone data.
        for preset in BUILDS:
            for zone in ZONES:
                with self.subTest(preset=preset, zone=zone):
                    for attempt in range(2):  # once more if a change fell between
                        windows = run_wine(preset, [], zone).stdout.replace(b"\r\n", b"\n")
                        native = native_report(zone)
                        if windows == native:
                            break
                    self.assertEqual(windows.decode(), native.decode())

    def test_write_errors(self):
        # As on Linux: a report that cannot be written is exit status 1 and
        # one line on standard error, with the C run-time's reason; for a
        # full device, the reason the native build gives.
        full = subprocess.run(["sh", "-c", 'exec "$0" >/dev/full', NATIVE], capture_output=True)
        self.assertEqual(full.returncode, 1)
        for preset in BUILDS:
            for case, redirection in (("full device", ">/dev/full"), ("closed", ">&-")):
                with self.subTest(preset=preset, stdout=case):
                    r = run_wine(preset, [], "America/New_York",
                                 launcher=["sh", "-c", 'exec "$@" ' + redirection, "sh"])
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertRegex(r.stderr, rb"\Atime_zone_report: write error: [^\r\n]+\r?\n\Z")
                    if case == "full device":
                        self.assertEqual(r.stderr.replace(b"\r\n", b"\n"), full.stderr)

    @unittest.skipUnless(os.access(QEMU_I386, os.X_OK),
                         QEMU_I386 + " is not installed (scripts/install-deps --cross installs it)")
    def test_32_bit_wine_under_qemu_explicitly(self):
        # The qemu path, whichever path the kernel takes for i386 programs.
        zone = "Australia/Sydney"
        for attempt in range(2):
            r = run_wine("windows-x86", [], zone, launcher=[QEMU_I386])
            if r.stdout.replace(b"\r\n", b"\n") == native_report(zone):
                break
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(r.stdout.replace(b"\r\n", b"\n").decode(), native_report(zone).decode())


def tearDownModule():
    remove_wine_prefixes()


if __name__ == "__main__":
    missing = harness.missing(harness.MINGW_COMPILERS + [objdump for objdump, _, _ in BUILDS.values()])
    if not missing and missing_wine() and not harness.apt_offers("wine64"):
        NO_WINE.append("this release has no Wine package (apt has no wine64): "
                       "the Windows programs are built and checked, but not run")
    elif not missing:
        missing = missing_wine()
    if missing:
        problem = "the Windows builds need " + ", ".join(missing)
    elif NO_WINE:
        problem = None
    else:
        problem = wine32_starts()
    if problem:
        harness.skip_or_fail_under_ci(problem, "scripts/install-deps --windows sets this up")
    if not NO_WINE:
        print("NOTE: 32-bit Wine runs here through " + i386_path(), flush=True)
    for preset in BUILDS:
        harness.build_preset(SOURCE, preset, os.path.join(BUILD, preset))
    harness.run_tests(sys.argv[:1])
