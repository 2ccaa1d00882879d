"""What the Python tests share: instants written as UTC dates, the probe's
path from the command line, a pool of workers, zic, skipping a test whose
tools this machine lacks, and building one of the source's presets.
"""
import concurrent.futures
import datetime
import os
import shutil
import subprocess
import sys

SKIPPED = 77  # the exit status ctest counts as a skip (SKIP_RETURN_CODE in CMakeLists.txt)

# Workers side by side: one a processor, and at most 8.
JOBS = max(1, min(os.cpu_count() or 1, 8))


def utc(*args):
    """Seconds since 1970 of a UTC date and time: utc(2026, 12, 14, 12) is
    noon on 14 December 2026."""
    return int(datetime.datetime(*args, tzinfo=datetime.timezone.utc).timestamp())


def utc_now():
    """Seconds since 1970, now, as a whole number."""
    return int(datetime.datetime.now(datetime.timezone.utc).timestamp())


def instant_in(year):
    """One instant of `year`: noon UTC on the 15th, of a different month
    each year, so that a run of years sees both halves of the year."""
    return utc(year, year % 12 + 1, 15, 12)


def probe_from_arguments():
    """The probe's path, the first argument, taken off sys.argv so that
    unittest does not read it as a test name; "tz_probe" without one."""
    return sys.argv.pop(1) if len(sys.argv) > 1 else "tz_probe"


def in_threads(function, items):
    """[function(item) for item in items], JOBS at a time in threads: for
    work done by child processes, such as the probe's."""
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        return list(pool.map(function, items))


def in_processes(function, *iterables):
    """list(map(function, *iterables)), JOBS at a time in processes: for
    work done in Python.  `function` must be a module's own function."""
    with concurrent.futures.ProcessPoolExecutor(JOBS) as pool:
        return list(pool.map(function, *iterables))


def shares(items):
    """`items` dealt out into JOBS lists, one for each worker."""
    return [items[i::JOBS] for i in range(JOBS)]


def zic(source_path, out_dir):
    """Compiles zone sources with zic into explicit transitions in out_dir."""
    subprocess.run([shutil.which("zic") or "/usr/sbin/zic", "-b", "fat", "-d", out_dir, source_path], check=True)


def under_ci():
    """True under CI=true, where every tool a test uses must be installed."""
    return os.environ.get("CI") == "true"


def skip_or_fail_under_ci(problem, how_to_fix):
    """Ends a test that this machine cannot run, because of `problem`: a
    skip (exit 77) that says what is missing and what installs it, or,
    under CI=true, where every tool must be there, a failure."""
    if under_ci():
        print("FAILED: CI must run this test, but " + problem)
        sys.exit(1)
    print("SKIPPED: %s (%s)" % (problem, how_to_fix))
    sys.exit(SKIPPED)


def build_preset(source, preset, tree, *options):
    """Configures the source's `preset` into the build tree `tree`, with
    any further cmake `options`, and builds it; a step that fails raises
    CalledProcessError, whose traceback fails the test.  Only the tools'
    errors are shown."""
    for args in (["cmake", "--preset", preset, "-B", tree, *options], ["cmake", "--build", tree]):
        subprocess.run(args, cwd=source, check=True, stdout=subprocess.DEVNULL)
