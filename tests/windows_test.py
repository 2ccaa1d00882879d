"""The Windows builds: cross-compiled with mingw-w64, checked by inspection,
and the 64-bit one run under Wine against the native build.

Usage: windows_test.py SOURCE_DIR BUILD_DIR NATIVE_TIME_ZONE_REPORT

The Windows programs are built under BUILD_DIR, from the source's presets.

Exits 77 (skipped) when the cross-compilers, their objdump or Wine are not
on this machine (scripts/install-deps --windows installs them), except in CI
(CI=true), where that is a failure.
"""
import os
import shutil
import subprocess
import sys
import unittest

SKIPPED = 77
SOURCE, BUILD, NATIVE = sys.argv[1], sys.argv[2], sys.argv[3]
WINE = "/usr/lib/wine/wine64"
BUILDS = {
    # preset: (objdump, the format objdump names)
    "windows-x86": ("i686-w64-mingw32-objdump", "pei-i386"),
    "windows-x64": ("x86_64-w64-mingw32-objdump", "pei-x86-64"),
}
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll"}
ZONES = ["America/New_York", "Australia/Sydney", "Asia/Tokyo", "Europe/London"]


def missing_tools():
    tools = [t for preset in ("i686", "x86_64") for t in (preset + "-w64-mingw32-g++", preset + "-w64-mingw32-objdump")]
    missing = [t for t in tools if shutil.which(t) is None]
    if not os.access(WINE, os.X_OK):
        missing.append(WINE)
    return missing


def executable(preset):
    return os.path.join(BUILD, preset, "time_zone_report.exe")


def build(preset):
    tree = os.path.join(BUILD, preset)
    for args in (["cmake", "--preset", preset, "-B", tree], ["cmake", "--build", tree]):
        subprocess.run(args, cwd=SOURCE, check=True, stdout=subprocess.DEVNULL)


def run_wine(args, tz):
    env = dict(os.environ, TZ=tz, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               WINEPREFIX=os.path.join(BUILD, "windows-x64", "wineprefix"))
    return subprocess.run([WINE, executable("windows-x64")] + args, env=env, capture_output=True, timeout=300)


class Executables(unittest.TestCase):
    def test_headers_and_imports(self):
        for preset, (objdump, fmt) in BUILDS.items():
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


class UnderWine(unittest.TestCase):
    def test_report_form_and_arguments(self):
        plain = run_wine([], "America/New_York")
        self.assertEqual(plain.returncode, 0)
        self.assertEqual(plain.stderr, b"")
        # The Windows C run-time writes text mode: CRLF line ends.
        lines = plain.stdout.split(b"\r\n")
        self.assertEqual(len(lines), 18)
        self.assertEqual(lines[-1], b"")
        self.assertTrue(lines[0].startswith(b"GetTimeZoneInformation returns "))
        for args in (["--help"], ["a", "b c", "", "%d%s"]):
            r = run_wine(args, "America/New_York")
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, plain.stdout, b""), args)

    def test_agrees_with_the_native_build(self):
        # Wine answers from its copy of Windows' own zone data.
        for zone in ZONES:
            with self.subTest(zone=zone):
                for attempt in range(2):  # once more if a change fell between
                    windows = run_wine([], zone).stdout.replace(b"\r\n", b"\n")
                    native = subprocess.run([NATIVE], env=dict(os.environ, TZ=zone), capture_output=True).stdout
                    if windows == native:
                        break
                self.assertEqual(windows.decode(), native.decode())


if __name__ == "__main__":
    missing = missing_tools()
    if missing and os.environ.get("CI") == "true":
        print("FAILED: CI must test the Windows builds, but " + ", ".join(missing) + " is missing")
        sys.exit(1)
    if missing:
        print("SKIPPED: the Windows builds need " + ", ".join(missing) +
              " (scripts/install-deps --windows installs them)")
        sys.exit(SKIPPED)
    for preset in BUILDS:
        build(preset)
    unittest.main(argv=sys.argv[:1], verbosity=2)
