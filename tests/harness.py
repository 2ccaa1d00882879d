"""What the Python tests share: instants written as UTC dates, the probe's
path from the command line, the one client of tz_probe (Probe) and the one
reader of its records (Record) and of the program's report (read_report),
a pool of workers, zic, running a script's tests and skipping what this
machine cannot run (one way: a SKIPPED line for each skip that says what
is missing, and exit 77, which ctest counts as a skip, where everything
was skipped; under CI=true a failure where a tool is missing), the tools
this machine lacks, asking apt whether it has a package, and building one
of the source's presets.
"""
import concurrent.futures
import datetime
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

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


class Record:
    """A record as tz_probe prints it, one line: status Bias StandardBias
    DaylightBias, DaylightDate's and StandardDate's 8 members each in record
    order (wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond,
    wMilliseconds), StandardName DaylightName ("-" for an empty name).
    Records are equal when every field is."""

    def __init__(self, line):
        f = line.split()
        if len(f) != 22:
            raise ValueError("not a tz_probe record: %r" % line)
        v = [int(x) for x in f[:20]]
        self.line = line
        self.status, self.bias, self.standard_bias, self.daylight_bias = v[:4]
        self.daylight = tuple(v[4:12])
        self.standard = tuple(v[12:20])
        self.standard_name, self.daylight_name = f[20], f[21]

    def rules(self):
        return self.daylight + self.standard

    def __eq__(self, other):
        return isinstance(other, Record) and vars(self) == vars(other)

    def __repr__(self):
        return "Record(%r)" % self.line


class Probe:
    """The one client of tz_probe (tests/tz_probe.cpp): each call runs it
    once, with `env` as its whole environment (None: this process's), and
    reads what it prints.

    `command` is the probe's path, or a list that ends with it and starts
    with what runs it, such as ["qemu-aarch64", "-L",
    "/usr/aarch64-linux-gnu", PATH].  `flags` go after the command on every
    query for records: ["--scan-only"] for the scanned record."""

    def __init__(self, command, env=None, flags=()):
        self.command = [command] if isinstance(command, str) else list(command)
        self.env = env
        self.flags = list(flags)

    def with_env(self, **variables):
        """The same probe with `variables` added to its environment."""
        return Probe(self.command, dict(self.env if self.env is not None else os.environ, **variables), self.flags)

    def run(self, args, input_text="", env=None, check=True):
        """The probe's CompletedProcess for `args` and standard input
        `input_text` (a string, or an open binary file); `env`, if given,
        in place of the probe's own.  With `check`, an exit status other
        than 0 raises CalledProcessError."""
        text = isinstance(input_text, str)
        run_input = {"input": input_text} if text else {"stdin": input_text}
        return subprocess.run(self.command + list(args), capture_output=True, text=True, check=check,
                              env=self.env if env is None else env, **run_input)

    def records(self, queries):
        """The layer's record for each (instant, TZ) of `queries`, TZ "-"
        for unset."""
        out = self.run(self.flags, queries_text(queries)).stdout
        records = [Record(line) for line in out.splitlines()]
        if len(records) != len(queries):
            raise ValueError("%d queries, %d records" % (len(queries), len(records)))
        return records

    def scan_steps(self):
        """The layer's sampling steps in seconds: before 1970, and from
        1970 on."""
        return [int(x) for x in self.run(["--scan-step"]).stdout.split()]

    def c_library_offsets(self, tz, instants):
        """The C library's own UTC offsets at `instants` under TZ=tz, asked
        of its localtime_r without the layer; None at an instant where
        localtime_r fails."""
        out = self.run(["--c-library-offset"], queries_text((t, tz) for t in instants)).stdout
        offsets = [None if x == "none" else int(x) for x in out.split()]
        if len(offsets) != len(instants):
            raise ValueError("%d instants, %d offsets" % (len(instants), len(offsets)))
        return offsets

    def c_library_names(self, tz, instants):
        """The C library's own names (tm_zone) at `instants` under TZ=tz,
        as the probe prints them ("-" for an empty one)."""
        out = self.run(["--c-library-name"], queries_text((t, tz) for t in instants)).stdout
        return out.splitlines()

    def change_instants(self, zone_file, first, last):
        """The instants in [first, last] at which, by the TZif file open as
        `zone_file`, glibc's offset changes, or None where the layer draws
        no map from it (glibc rejects the file)."""
        out = self.run(["--change-instants", str(first), str(last)], zone_file).stdout.strip()
        return None if out == "no map" else [int(x) for x in out.split()]

    def refused_in_secure_process(self, values):
        """For each TZ value of `values`, "refused" or "followed": whether
        the layer's reading of musl refuses it in a secure process."""
        return self.run(["--refused-in-secure-process", *values]).stdout.split()

    def record_and_peak_memory(self, query, pass_fds=(), address_space=None):
        """The layer's record for one (instant, TZ) `query`, from a process
        of its own with `pass_fds` open in it and, if given, its address
        space limited to `address_space` bytes; and the peak of its
        resident memory in KiB.  An exit status other than 0 raises
        CalledProcessError."""
        def limit():
            if address_space is not None:
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

        with tempfile.TemporaryFile() as out:
            child = subprocess.Popen(self.command, stdin=subprocess.PIPE, stdout=out, env=self.env,
                                     pass_fds=pass_fds, preexec_fn=limit)
            child.stdin.write(queries_text([query]).encode())
            child.stdin.close()
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
            out.seek(0)
            text = out.read().decode()
        if child.returncode != 0:
            raise subprocess.CalledProcessError(child.returncode, self.command, text)
        return Record(text.strip()), usage.ru_maxrss

    def compare_with_scan(self, tz, instants):
        """(exit status, output) of comparing the record with the scanned
        one at `instants` under TZ=tz (None: TZ unset): (0, "") where they
        agree."""
        r = self.run(["--compare-with-scan", *map(str, instants)], env=self.env_with_tz(tz), check=False)
        return r.returncode, r.stdout

    def c_library_dies(self, tz):
        """The signal that kills the C library itself when it converts the
        time now under TZ=tz (None: TZ unset), asked of its localtime_r
        without the layer; 0 where it lives."""
        r = self.run(["--c-library-now"], env=self.env_with_tz(tz), check=False)
        return -r.returncode if r.returncode < 0 else 0

    def env_with_tz(self, tz):
        """The probe's environment with TZ=tz, or without TZ if tz is None."""
        env = {k: v for k, v in (self.env if self.env is not None else os.environ).items() if k != "TZ"}
        if tz is not None:
            env["TZ"] = tz
        return env


def queries_text(queries):
    """The probe's standard input for (instant, TZ) queries."""
    return "".join("%d %s\n" % (t, tz) for t, tz in queries)


# The program's report: one line of status, then DaylightDate's and
# StandardDate's members, in this order, each "RULE.MEMBER is 'VALUE'.".
REPORT_MEMBERS = ["wYear", "wMonth", "wDay", "wHour", "wMinute", "wSecond", "wMilliseconds", "wDayOfWeek"]
# A rule's members in record order, as Record and the probe have them.
RECORD_MEMBERS = ["wYear", "wMonth", "wDayOfWeek", "wDay", "wHour", "wMinute", "wSecond", "wMilliseconds"]


def read_report(text):
    """The program's 17 lines as (status, {rule: {member: value}}); raises
    ValueError on any line out of its place or form."""
    lines = text.splitlines()
    if len(lines) != 17:
        raise ValueError("%d lines, not 17" % len(lines))
    status_line = re.fullmatch(r"GetTimeZoneInformation returns (-?\d+),", lines[0])
    if status_line is None:
        raise ValueError("bad first line: %r" % lines[0])
    rules = {"DaylightDate": {}, "StandardDate": {}}
    expected = [(rule, member) for rule in rules for member in REPORT_MEMBERS]
    for (rule, member), line in zip(expected, lines[1:]):
        value = re.fullmatch(re.escape("%s.%s is '" % (rule, member)) + r"(\d+)'\.", line)
        if value is None:
            raise ValueError("expected %s.%s: %r" % (rule, member, line))
        rules[rule][member] = int(value.group(1))
    return int(status_line.group(1)), rules


def report_rules_as_record(rules):
    """read_report's rules as a Record has them: (DaylightDate, StandardDate),
    each a tuple of RECORD_MEMBERS."""
    return tuple(tuple(rules[rule][m] for m in RECORD_MEMBERS) for rule in ("DaylightDate", "StandardDate"))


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


def zic(source_path, out_dir, bloat="fat"):
    """Compiles zone sources with zic into out_dir: with explicit
    transitions to 2037 ("fat"), or as zic writes them by default, the
    footer's rules alone past the last change of rules ("slim")."""
    subprocess.run([shutil.which("zic") or "/usr/sbin/zic", "-b", bloat, "-d", out_dir, source_path], check=True)


def skip_or_fail_under_ci(problem, how_to_fix, test=None, part=False):
    """The one policy for what this machine cannot run, because of
    `problem` (what is missing; `how_to_fix`, what installs it): under
    CI=true, where every tool must be there, a failure; elsewhere a skip
    that says both.  Of `test`, a unittest.TestCase, where given (fail or
    skipTest); else of a part of the run that is no unittest test if
    `part` (a SKIPPED line, and the run goes on); else of the whole script
    (exit 1, or 77)."""
    if os.environ.get("CI") == "true":
        message = "CI must run this, but " + problem
        if test is not None:
            test.fail(message)
        print("FAILED: " + message, flush=True)
        sys.exit(1)
    reason = "%s (%s)" % (problem, how_to_fix)
    if test is not None:
        test.skipTest(reason)
    if part:
        skipped(reason)
        return
    print("SKIPPED: " + reason, flush=True)
    sys.exit(SKIPPED)


def missing(tools):
    """The programs (names, looked up on PATH) and files (paths, with a
    '/') of `tools` that this machine lacks."""
    return [t for t in tools if not (os.path.exists(t) if "/" in t else shutil.which(t))]


# The musl toolchain of the musl preset: clang, and Debian's musl-dev for
# x86_64 (its C library and its headers).
MUSL_TOOLCHAIN = ["clang++", "/usr/lib/x86_64-linux-musl/libc.a", "/usr/include/x86_64-linux-musl/time.h"]
# The mingw-w64 cross compilers of the windows-x86 and windows-x64 presets.
MINGW_COMPILERS = ["i686-w64-mingw32-g++", "x86_64-w64-mingw32-g++"]


# The parts of this run that are no unittest test and could not run, each
# already said on a SKIPPED line (skipped); run_tests counts them.


def skipped(what_is_missing):
    """Says on a SKIPPED line that a part of this run that is no unittest
    test could not run, and what this machine lacks for it.  Within a
    unittest test, skipTest does the same."""
    print("SKIPPED: " + what_is_missing, flush=True)


def run_tests(argv=None):
    """Runs this script's unittest tests, verbosely, with `argv` as
    unittest's command line (sys.argv if None), and ends the process: 1 if
    any failed; else SKIPPED, which ctest counts as not run, if every test
    was skipped whole; else 0.  Every skip, of a test, a subtest or a part
    (skipped), is on a SKIPPED line with its reason, whatever the status:
    a run that tested something passed, and says what it left out."""
    result = unittest.main(argv=argv, verbosity=2, exit=False).result
    for test, reason in result.skipped:
        print("SKIPPED: %s: %s" % (test.id().removeprefix("__main__."), reason), flush=True)
    if not result.wasSuccessful():
        sys.exit(1)
    # A subtest's skip names its test in test_case; a whole test's does not.
    skipped_whole = sum(1 for test, _ in result.skipped if not hasattr(test, "test_case"))
    sys.exit(SKIPPED if skipped_whole == result.testsRun else 0)


def apt_offers(package):
    """True if apt has a candidate for `package` on this machine: it could
    install it.  False where there is no apt-cache."""
    if shutil.which("apt-cache") is None:
        return False
    policy = subprocess.run(["apt-cache", "policy", package], capture_output=True, text=True).stdout
    candidate = re.search(r"^\s*Candidate:\s*(\S+)", policy, re.M)
    return candidate is not None and candidate.group(1) != "(none)"


def copy_source(source, destination):
    """The source at `source` as it is now, with its .git (a folder, or in
    a worktree the file naming one), into `destination`, without the build
    trees."""
    top = os.path.abspath(source)
    shutil.copytree(top, destination, symlinks=True,
                    ignore=lambda folder, names: ["build"] if os.path.abspath(folder) == top else [])


def build_preset(source, preset, tree, *options):
    """Configures the source's `preset` into the build tree `tree`, with
    any further cmake `options`, and builds it; a step that fails raises
    CalledProcessError, whose traceback fails the test.  Only the tools'
    errors are shown."""
    for args in (["cmake", "--preset", preset, "-B", tree, *options], ["cmake", "--build", tree]):
        subprocess.run(args, cwd=source, check=True, stdout=subprocess.DEVNULL)
