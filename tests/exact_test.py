"""The record for every kind of TZ the C library accepts, judged by the C
library itself: its localtime_r asked every minute (every second where an
offset may last less than a minute), then every second where two samples
differ (c_library_changes), and the record checked against those changes
by the documented conventions (tzoracle.judge_at), on the clock the C
library shows.

Each case is a TZ value, with its own zone files in a directory named by
TZDIR where it needs them: files glibc rejects (so that it reads TZ as a
rule string), files it reads that are unusual (large, leap seconds, version
1, odd footers, out of order), offsets beyond a day, leap-second zones,
short daylight time from rule strings and footers, and the first and last
years a 64-bit time_t can hold.

Usage: exact_test.py PATH_TO_TZ_PROBE PATH_TO_C_LIBRARY_CHANGES
EXACT_LIBC=musl judges a probe and a referee built on musl, which reads no
TZDIR: each crafted file is then named by its absolute path in TZ.
EXACT_SWAP_OPEN names the preload swap_open.cpp builds, for the cases of a
zone file replaced between the C library's read and the layer's.
"""
import calendar
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import harness
import tzoracle
from harness import utc
from tzif_files import EMPTY_BLOCK, musl_block, type_records, tzif

PROBE = harness.probe_from_arguments()
REFEREE = tzoracle.Referee(harness.probe_from_arguments())
MUSL = os.environ.get("EXACT_LIBC") == "musl"
SWAP_OPEN = os.environ.get("EXACT_SWAP_OPEN")
# In a case's files, the file the layer reads in place of the one TZ names,
# which the C library reads: the probe alone runs with SWAP_OPEN.
REPLACEMENT = "replacement"
# A case's file (empty) that makes the layer's own reads of the file TZ
# names fail, through SWAP_OPEN, after the C library has read it.
LAYER_READS_FAIL = "layer reads fail"

DAY = 86400
RULE_NAME = "AAA-1BBB,M3.5.0,M10.5.0"  # a zone file of this name, rejected, leaves the rule string
# The same, with two days of +2 h from 02:00 UTC on 28 April, between two scan samples
TWO_DAYS_RULE_NAME = "AAA0BBB-2,J118,J120"
APRIL_28 = utc(2026, 4, 28, 1, 45)  # two days of +2 h from here fit between two scan samples
TWO_DAYS = ((APRIL_28, 1), (APRIL_28 + 2 * DAY, 0))
UTC_AND_PLUS_2 = ((0, 0, 0), (7200, 1, 4))
IN_1951 = ((utc(1951, 5, 5, 15), 0),)
ALL_DAYLIGHT = ((3600, 1), (7200, 1, 4))
PLUS_1_AND_PLUS_2 = ((3600, 0), (7200, 1, 4))
NAMES_JUDGED = True  # a case's last member: its records' names judged too

# The layer reads no zone file over 1 MiB (zone_file_read_limit in
# platform/zone_file.h); glibc reads it all.  These old transitions, 14
# bytes each in a version 2 file (5 in its 32-bit block, 9 in its 64-bit
# one), take a file past that.
LAYER_READ_LIMIT = 1 << 20
PAST_READ_LIMIT = tuple((-2000000000 + i, 0) for i in range(LAYER_READ_LIMIT // 14 + 1))


class ServedByProc(bytes):
    """A zone file's bytes, served as /proc/PID/cmdline of a process of its
    own, a file whose size fstat gives as 0: a version 1 file whose header's
    reserved bytes are SHELL_ARGUMENTS."""


# The shell's "-c" and "read x", in the header's reserved bytes: the shell
# reads a line before it ends.
SHELL_ARGUMENTS = b"-c\0read x\0"


@contextlib.contextmanager
def served_by_proc(data):
    """The path of a /proc file whose bytes are `data` (ServedByProc): a
    shell's command line, its arguments the pieces of `data` between its
    NULs, and one NUL more where `data` does not end with one (past the
    block, where glibc reads nothing)."""
    assert data[:5] == b"TZif\0" and data[5:20] == SHELL_ARGUMENTS.ljust(15, b"\0")
    data += b"" if data.endswith(b"\0") else b"\0"
    shell = subprocess.Popen(data[:-1].split(b"\0"), executable="/bin/sh", stdin=subprocess.PIPE)
    path = "/proc/%d/cmdline" % shell.pid
    try:
        for _ in range(1000):  # until the shell has started
            with open(path, "rb") as f:
                if f.read() == data:
                    break
            time.sleep(0.01)
        else:
            raise AssertionError("%s never held the file" % path)
        yield path
    finally:
        shell.stdin.close()
        shell.wait()


# Files whose footer names a daylight time without rules, with the last
# transition on 1 June 2026 (the footer's daylight time), as (what, file,
# an instant of the table in 2026 where the footer has another offset):
# two days of +2 h; +30 h from 1 to 10 March; a last change of the name
# alone, where the table followed to its end would start daylight time on
# 1 June.
TABLE_DROPPED_LATER = (
    ("two days of +2 h", tzif(transitions=((utc(2000, 1, 1), 0),) + TWO_DAYS + ((utc(2026, 6, 1), 0),),
                              types=PLUS_1_AND_PLUS_2, footer=b"AAA-1BBB"), utc(2026, 4, 15)),
    ("+30 h in March", tzif(transitions=((utc(2000, 1, 1), 0), (utc(2026, 3, 1), 2), (utc(2026, 3, 10), 0),
                                         (utc(2026, 6, 1), 0)),
                            types=PLUS_1_AND_PLUS_2 + ((30 * 3600, 0, 8),), footer=b"AAA-1BBB"), utc(2026, 3, 5)),
    ("a last change of name alone", tzif(transitions=((utc(2000, 1, 1), 0), (utc(2026, 6, 1), 2)),
                                         types=PLUS_1_AND_PLUS_2 + ((3600, 0, 8),), footer=b"AAA-1BBB"),
     utc(2026, 4, 15)),
)


def last_sundays(first_year, last_year):
    """Transitions into +2 h (type 1) on the last Sunday of March and out of
    it on the last Sunday of October, at 01:00 UTC, from `first_year` to the
    March of `last_year`, after +1 h (type 0) from 2000."""
    def last_sunday(year, month):
        return max(week[calendar.SUNDAY] for week in calendar.monthcalendar(year, month))

    changes = [(utc(2000, 1, 1), 0)]
    for year in range(first_year, last_year + 1):
        changes.append((utc(year, 3, last_sunday(year, 3), 1), 1))
        if year < last_year:
            changes.append((utc(year, 10, last_sunday(year, 10), 1), 0))
    return tuple(changes)


# A leap-second table that sets glibc's clock 7 days behind the instant
# from 2001 on, so that the footer's "1st Sunday of November" shows on the
# clock as the last Sunday of October: 25 October 2026, a 4th Sunday, and
# 31 October 2027, a 5th.  Around that 2027 change the correction is
# 5 days, then 6, then 7 again: the instant whose clock reads the change
# is found only after three moves.  Before 2026 the table has no daylight
# time, so that 2027 alone decides the week.
WEEK_BEHIND = 7 * DAY
LEAPS_A_DAY_AT_A_TIME = ((utc(2001, 1, 1), WEEK_BEHIND), (utc(2027, 10, 15), 5 * DAY), (utc(2027, 11, 4), 6 * DAY),
                         (utc(2027, 11, 5, 12), WEEK_BEHIND))


def short_daylight_strings():
    """Daylight time of 1 s, 15 min, 1 h, 1 day and 3 days, in the J, n and
    M forms of a date, with times of day below 0 and past 24 h:
    (what, rule string, shortest stretch of one offset in seconds).  The
    end is read on the daylight clock, an hour ahead of the start's."""
    lengths = (("1 s", "-0:59:59", "27:00:01", "0:00:01", 1), ("15 min", "-0:45", "27:15", "0:15", 900),
               ("1 h", "0", "28", "1", 3600), ("1 day", "23", "51", "24", DAY), ("3 days", "71", "99", "72", 3 * DAY))
    strings = []
    for what, j_end, n_end, m_end, shortest in lengths:
        strings.append(("J, %s" % what, "XST0XDT,J100/-2,J100/" + j_end, shortest))
        strings.append(("n, %s" % what, "XST0XDT,99/26,99/" + n_end, shortest))
        strings.append(("M, %s" % what, "XST0XDT,M4.2.3/-1,M4.2.3/" + m_end, shortest))
    return strings


def cases():
    """(what, TZ, {file name: TZif bytes} for TZDIR, shortest stretch of one
    offset in seconds, instants, largest offset in seconds[, NAMES_JUDGED
    where the record's name in force is judged too])."""
    in_2026 = [utc(2026, 1, 15, 12), utc(2026, 4, 29, 12), utc(2026, 12, 14, 12)]
    c = []
    # Files glibc rejects, named like the rule string it then reads.
    rejected = [
        ("isstd count above the types", tzif(transitions=IN_1951, types=((3600, 0),), isstd=b"\0\0")),
        ("isut count above the types", tzif(transitions=IN_1951, types=((3600, 0),), isstd=b"\0", isut=b"\0\0")),
        # The version 1 header claims no type but one isstd flag; its block
        # is as long as the real one, so that the version 2 header is found.
        ("fault in the version 1 header alone",
         tzif(transitions=IN_1951, types=((3600, 0),), isstd=b"\0", v1=dict(counts={"type": 0, "chars": 12 + 6}))),
        ("type index out of range", tzif(transitions=((utc(1951, 5, 5), 1),), types=((3600, 0),))),
        # Type 200 at the 8th of nine transitions, the last of a group of
        # eight indexes tested at once, out of a single type: an index of
        # 128 or more must not carry out of its byte unseen.  The file's
        # footer is the rule string's standard time, so that a reading that
        # took the file would see no change.
        ("type index of 200 at the 8th transition",
         tzif(transitions=tuple((utc(1951 + i, 5, 5), 200 if i == 7 else 0) for i in range(9)), types=((3600, 0),),
              footer=b"AAA-1")),
        ("isdst byte of 2", tzif(transitions=IN_1951, types=((3600, 2),))),
        ("name index past the names", tzif(transitions=IN_1951, types=((3600, 0, 13),))),
        ("no transitions, isstd above the types", tzif(types=((3600, 0),), isstd=b"\0\0")),
        # Every type index is out of range of no types at all.
        ("transitions without types", tzif(transitions=IN_1951, types=(), names=b""), TWO_DAYS_RULE_NAME),
    ]
    # glibc's own checks, and its way of falling back to TZ as a rule
    # string: musl checks only "TZif" and the size of a header, reads a
    # name followed by a sign or a digit as a rule string before any file,
    # and reads no TZDIR, so that these cases ask nothing of it.
    if not MUSL:
        for what, data, *named in rejected:
            name = named[0] if named else RULE_NAME
            c.append(("rejected file: " + what, name, {name: data}, 3600, in_2026, DAY))
    # A file in which musl reads more types than its header counts, as many
    # as its transitions name, and the names of those alone: the type
    # between, which no transition names, has its name past the file's end.
    # Two hours of +2 h in 2026, which a scan steps over, from the 32-bit
    # block (version '1').
    if MUSL:
        past = type_records(((3600, 0, 255), (7200, 1, 12))) + b"AAA\0"
        unnamed = tzif(version=b"1", transitions=((utc(2026, 6, 1), 2), (utc(2026, 6, 1, 2), 0)), types=((0, 0, 12),),
                       names=past, wide_block=False, tail=b"\nAAA0\n")
        c.append(("file musl reads: a type no transition names, its name past the file", "zone",
                  {"zone": unnamed}, 3600, in_2026, DAY))
        # The type musl gives before the first transition named past the
        # file's end: its map still holds, and the two days of +2 h with it.
        c.append(("file musl reads: the type before the first transition named past the file", "zone",
                  {"zone": tzif(transitions=TWO_DAYS, types=((3600, 0, 255), (7200, 1, 0)), names=b"AAA\0",
                                footer=b"AAA-1")}, 3600, in_2026, DAY))
        # A type count whose types, six bytes each, overflow musl's 32-bit
        # sizes: no transitions, so musl reads type 0 alone, and the footer
        # saves it reading the rest; its name, 2^32 - 96 bytes on, is tm_zone.
        huge_types = tzif(names=b"UTC\0", v1=EMPTY_BLOCK, counts={"type": 0x7ffffff0})
        c.append(("file musl reads: a type count past 2^32 bytes of types, names outside the file", "zone",
                  {"zone": huge_types}, 3600, in_2026, DAY))
        # The bounds of musl's names and types, each at its edge.  A type
        # named at the last '\0' of the names (the empty name): every name
        # lies in the file, and the record keeps musl's, "AAA".
        c.append(("file musl reads: a type named at the last '\\0' of the names", "zone",
                  {"zone": musl_block(transitions=TWO_DAYS, types=((0, 0, 0), (7200, 1, 7)), names=b"AAA\0BBB\0",
                                      tail=b"\nAAA0\n")}, 3600, in_2026, DAY, NAMES_JUDGED))
        # A transition naming the type one past those the header counts,
        # whose bytes lie past the file's end: musl reads it from past the
        # file (zeros, in its mapping's last page).
        c.append(("file musl reads: a transition names a type past the file", "zone",
                  {"zone": musl_block(transitions=TWO_DAYS, types=((3600, 0, 0),), names=b"")}, 3600, in_2026, DAY))
        # +30 h from December 2025 to 28 hours before 2026, a type past
        # those the header counts: on the +30 h clock the change back falls
        # in 2026, so the year's window must reach as far as that type's
        # offset, though the header does not count the type.
        beyond_count = type_records(((30 * 3600, 0, 6),)) + b"AAA\0"
        c.append(("file musl reads: a type past the count, of +30 h, out of which 2026 starts", "zone",
                  {"zone": tzif(version=b"1", transitions=((utc(2025, 12, 1), 1), (utc(2026, 1, 1) - 28 * 3600, 0)),
                                types=((3600, 0, 6),), names=beyond_count, wide_block=False, tail=b"\nAAA-1\n")},
                  3600, in_2026, 30 * 3600))
        # Names that end at the file's end, right after the types: none of
        # the types' bytes is a name's.
        c.append(("file musl reads: names at the end of the file", "zone",
                  {"zone": musl_block(transitions=TWO_DAYS, types=((3600, 0, 0), (7200, 1, 4)), names=b"AAA\0BBB\0")},
                  3600, in_2026, DAY))
        # No type counted, no transition: musl gives type 0, the six bytes
        # after the times, with its name past the file's end.
        c.append(("file musl reads: no type counted, type 0 named past the file", "zone",
                  {"zone": musl_block(types=(), names=type_records(((3600, 0, 200),)))}, 3600, in_2026, DAY))
    # Files glibc reads, each unusual in one way, with two days of +2 h.
    many_old = tuple((-2000000000 + i, 0) for i in range(8000))
    read = [
        ("over 64 KiB", tzif(transitions=many_old + TWO_DAYS, types=UTC_AND_PLUS_2)),
        ("a leap-second record", tzif(transitions=TWO_DAYS, types=UTC_AND_PLUS_2, leaps=((utc(1972, 7, 1), 1),))),
        ("version 1", tzif(transitions=TWO_DAYS, types=UTC_AND_PLUS_2, version=b"\0")),
        # A name index at the end of the 12 bytes of names: glibc takes it,
        # and reads the name from the byte past its copy of the names
        # (valgrind: an invalid read past its heap block), empty where that
        # byte is 0; the offsets judged here do not hang on it.  Version 1:
        # in a later version the footer follows the names and becomes the
        # name (under musl with its newlines, which the probe's line cannot
        # hold).
        ("a type named at the end of the names",
         tzif(transitions=TWO_DAYS, types=((0, 0, 0), (7200, 1, 12)), version=b"\0")),
        ("version '1'", tzif(transitions=TWO_DAYS, types=UTC_AND_PLUS_2, version=b"1")),
        # Read as far as its header says, whatever the size.
        ("version 1, a /proc file of size 0",
         ServedByProc(tzif(transitions=TWO_DAYS, types=UTC_AND_PLUS_2, version=b"\0", reserved=SHELL_ARGUMENTS))),
        ("footer without its newline", tzif(transitions=TWO_DAYS, types=UTC_AND_PLUS_2, tail=b"\nUTC0")),
        ("footer over 127 bytes", tzif(transitions=TWO_DAYS, types=UTC_AND_PLUS_2,
                                       footer=b"<" + b"A" * 200 + b">0")),
        ("two old transitions out of order",
         tzif(transitions=((utc(1990, 1, 1), 0), (utc(1980, 1, 1), 0)) + TWO_DAYS, types=UTC_AND_PLUS_2)),
        ("footer with two days of daylight time",
         tzif(transitions=((utc(2025, 6, 1), 0),), types=UTC_AND_PLUS_2, footer=b"AAA0BBB,J32,J34")),
        # Types that are all daylight time: glibc reads such a file as any
        # other, using the first type before the first transition.
        ("every type daylight time", tzif(transitions=TWO_DAYS, types=ALL_DAYLIGHT, footer=b"AAA-1")),
        ("every type daylight time, no transitions", tzif(types=ALL_DAYLIGHT, footer=b"AAA-1")),
    ]
    for what, data in read:
        c.append(("file glibc reads: " + what, "zone", {"zone": data}, 3600, in_2026, DAY))
    # A footer naming a daylight time without rules, in a TZDIR without
    # "posixrules": glibc gives it the default rules, M3.2.0,M11.1.0, and
    # drops the file's table at its first conversion past the last
    # transition.  Asked past it first, glibc gives the footer's answers for
    # the whole year, daylight time from 8 March, also where the table has
    # other changes (TABLE_DROPPED_LATER has the instants before it).
    for what, data, _ in TABLE_DROPPED_LATER:
        c.append(("file glibc reads: footer without rules, no posixrules, " + what, "zone", {"zone": data}, 3600,
                  [utc(2026, 7, 15, 12), utc(2026, 12, 14, 12)], 30 * 3600))
    # The same footer under a table of last-Sunday changes up to March 2027,
    # asked in 2026: 25 October 2026 is a 4th Sunday in the month's last
    # week, and the week is decided in the nearest years with a 5th Sunday.
    # 2027's is past the last transition, where a question would make glibc
    # drop its table: 2023's decides (the 29th, the last).
    c.append(("file glibc reads: footer without rules, no posixrules, a table of last Sundays to March 2027",
              "zone", {"zone": tzif(transitions=last_sundays(2020, 2027), types=PLUS_1_AND_PLUS_2,
                                    footer=b"AAA-1BBB")},
              3600, [utc(2026, 1, 15, 12), utc(2026, 7, 15, 12), utc(2026, 12, 14, 12)], DAY))
    # Offsets beyond a day, with a change whose moment on its clock falls
    # in 2026 though it is more than a day outside 2026 in UTC.
    plus_30, minus_30 = 30 * 3600, -30 * 3600

    def plus_30_file(old=()):
        """+30 h from 1 June 2025 and from 1 June 2026, after the `old`
        transitions."""
        return tzif(transitions=old + ((utc(2025, 6, 1), 1), (utc(2025, 12, 30, 20), 0), (utc(2026, 6, 1), 1),
                                       (utc(2026, 9, 1), 0)), types=((0, 0), (plus_30, 1)))

    def first_second_file(offset, old=()):
        """Out of `offset` at the first second of 2026 on its clock, after
        the `old` transitions."""
        return tzif(transitions=old + ((utc(2000, 1, 1), 0), (utc(2026, 1, 1) - offset, 1), (utc(2026, 5, 1), 2),
                                       (utc(2026, 10, 1), 1)), types=((offset, 0), (3600, 1, 4), (7200, 1, 8)),
                    footer=b"AAA-1")

    beyond = [
        ("+30 h", plus_30, plus_30_file()),
        ("-30 h", minus_30, tzif(transitions=((utc(2026, 3, 1), 1), (utc(2026, 6, 1), 0), (utc(2026, 9, 1), 1),
                                              (utc(2027, 1, 2, 4), 0)), types=((0, 0), (minus_30, 0)))),
        ("+400 days", 400 * DAY, tzif(transitions=((utc(2026, 6, 1), 1), (utc(2026, 9, 1), 0)),
                                      types=((0, 0), (400 * DAY, 1)))),
    ]
    # A change whose moment on the clock before it is the year's very
    # first second, out of an offset of a day or more that nothing inside
    # the year names: +26 h (the window's own first second) and beyond, to
    # +1 h at 2026-01-01 00:00 on the clock before it.
    for hours in (26, 27, 30, 100):
        beyond.append(("+%d h, a change at the first second of the year" % hours, hours * 3600,
                       first_second_file(hours * 3600)))
    # And at its last: into -30 h at 2026-12-31 20:00 on the +1 h clock,
    # and out of it at 23:00 on its own, 2027-01-02 05:00 UTC, more than a
    # day past the year's end in UTC.
    beyond.append(("-30 h, a change in the last hours of the year", minus_30,
                   tzif(transitions=((utc(2000, 1, 1), 0), (utc(2026, 5, 1), 1), (utc(2026, 10, 1), 0),
                                     (utc(2026, 12, 31, 19), 2), (utc(2027, 1, 2, 5), 0)),
                        types=((3600, 0), (7200, 1, 4), (minus_30, 0, 8)), footer=b"AAA-1")))
    # The same +30 h and +26 h in files past the layer's read limit, whose
    # year is scanned, not mapped: the scan's window must grow before the
    # year for +30 h, and hold its own first second for +26 h.
    beyond.append(("+30 h, a file past the layer's read limit", plus_30, plus_30_file(PAST_READ_LIMIT)))
    beyond.append(("+26 h, a change at the first second of the year, a file past the layer's read limit",
                   26 * 3600, first_second_file(26 * 3600, PAST_READ_LIMIT)))
    for what, offset, data in beyond:
        c.append(("offset " + what, "zone", {"zone": data}, 3600,
                  [utc(2026, 3, 15), utc(2026, 7, 15), utc(2026, 12, 14)], abs(offset)))
    # A clock a week behind the instant by leap seconds, whose correction
    # moves a day at a time around 2027's change (LEAPS_A_DAY_AT_A_TIME):
    # that change on the clock decides the week of 2026's.
    c.append(("leap seconds a day at a time", "zone",
              {"zone": tzif(transitions=((utc(2000, 1, 1), 0), (utc(2026, 1, 15), 0)), types=((0, 0), (3600, 1, 4)),
                            leaps=LEAPS_A_DAY_AT_A_TIME, footer=b"XST0XDT,M4.1.0,M11.1.0")},
              3600, [utc(2026, 7, 15, 12)], WEEK_BEHIND + DAY))
    # Short daylight time, from TZ and from a footer.
    for what, string, shortest in short_daylight_strings():
        c.append(("TZ rule string, " + what, string, {}, shortest, [utc(2026, 12, 14)], DAY))
        footer = tzif(transitions=IN_1951, types=((0, 0),), footer=string.encode())
        c.append(("footer, " + what, "zone", {"zone": footer}, shortest, [utc(2026, 12, 14)], DAY))
    # Rule strings read in glibc's own way.
    for what, string in (("trailing space", "EST5EDT "), ("Julian days", "XST0XDT,J100,J103"),
                         ("daylight offset unreadable", "XST5XDT+,M3.2.0,M11.1.0")):
        c.append(("rule string, " + what, string, {}, 3600, [utc(2026, 1, 15), utc(2026, 4, 11), utc(2026, 12, 14)],
                  DAY))
    # Rule strings at the edges of what glibc takes (hostile_test.py runs
    # the program under each).  Not "EST5EDT,M13.1.0,M11.1.0": glibc reads
    # a 13th month outside its month table, which is not followed, and the
    # year is scanned (docs/linux-conventions.md).
    for string in ("AAA24:59:59BBB-24:59:59,M3.2.0,M11.1.0", "AAA-24:59:59BBB24:59:59,M3.2.0/167,M11.1.0/-167",
                   "AAA25BBB,M3.2.0,M11.1.0", "EST5EDT,M12.5.6/24,M1.1.0/0", "EST5EDT,M12.5.6/167,J1/-167",
                   "AAA5BBB,M3.2.0/2,M3.2.0/4", "AAA5BBB,M3.2.0/4,M3.2.0/2", "AAA5BBB,M3.2.0/2,M3.2.0/2",
                   "AAA5BBB4,J365/24,J1/0", "AAA5BBB,0/0,365/24", "AAA5BBB-14,M3.2.0,M11.1.0",
                   "AAA0BBB-0:00:01,M3.2.0,M11.1.0", "<+0030>-0:30<-0030>0:30,M6.1.0,M6.2.0", "EST5EDT,M3.6.0,M11.0.0", "EST5EDT,", "EST5EDT,M3.2.0", "AAA5BBB,M3.+2.0, M11.1.0/ 3"):
        c.append(("edge of the rule strings, " + string, string, {}, 60, [utc(2026, 3, 8, 8), utc(2026, 12, 14)],
                  2 * DAY))
    # A name without an offset: UTC all the time, also in year 1, whose
    # window reaches year 0, where glibc's answer under a rule cut short
    # depends on the years asked before (the layer scans there).
    c.append(("rule string without an offset, year 1", "rrrr", {}, 3600, [-62132940174], DAY))
    # No rules: the changes of "posixrules" where the zone data has it, else
    # the defaults.
    c.append(("rule string, no rules", "XST5XDT", {}, 3600, [utc(2026, 4, 11), utc(2026, 12, 14)], DAY))
    # A zone file replaced between glibc's read and the layer's (tzdata is
    # upgraded by renaming new files into place).
    # Not under musl: its probe is static, and no preload reaches it.
    if not MUSL and SWAP_OPEN is None:
        harness.skipped("a zone file replaced under the C library: no EXACT_SWAP_OPEN names swap_open's preload")
    elif not MUSL:
        def ruled(rule, types=((0, 0), (3600, 1, 4))):
            """A file of one old transition and the footer `rule`."""
            return tzif(transitions=IN_1951, types=types, footer=rule)

        def replaced(what, glibc_file, layer_file,
                     instants=(utc(2026, 1, 15, 12), utc(2026, 7, 15, 12), utc(2026, 12, 14, 12))):
            return ("zone file replaced, " + what, "zone", {"zone": glibc_file, REPLACEMENT: layer_file}, 3600,
                    list(instants), DAY)

        # The same 2026, ending on 25 October, both the 4th and the last
        # Sunday; in 2027, whose October has five Sundays, glibc's file
        # changes on the last (31 October), the layer's on the 4th (24
        # October).  The week is glibc's.
        c.append(replaced("the same year, another week the year after", ruled(b"AAA0BBB-1,M3.5.0/1,M10.5.0/2"),
                          ruled(b"AAA0BBB-1,M3.5.0/1,M10.4.0/2")))
        # The layer's file starts and ends daylight time a week earlier in
        # 2026 itself: glibc's answers at the map's instants are not the
        # map's, and the year is scanned.
        c.append(replaced("other changes in the year itself", ruled(b"AAA0BBB-1,M3.5.0/1,M10.5.0/2"),
                          ruled(b"AAA0BBB-1,M3.4.0/1,M10.3.0/2")))
        # glibc's answers that agree with the map at some points but not
        # at others, each where a single one of the checks tells them apart;
        # the record is then the scanned one, glibc's.  glibc's file has
        # daylight time from 29 March to 25 October, unless said otherwise.
        european = b"AAA0BBB-1,M3.5.0/1,M10.5.0/2"
        # The layer's file is at +5 h all year, without a change in the
        # window: only glibc's offset at the instant asked is not the map's.
        c.append(replaced("no change in the window, another offset at the instant", ruled(european),
                          ruled(b"AAA-5", types=((5 * 3600, 0),))))
        # The layer's file changes only its name, on 5 April and 1 November:
        # glibc's offset changes at both of the map's instants, where the
        # map has no change of offset.
        c.append(replaced("changes of the name alone where glibc's offset changes", ruled(european),
                          ruled(b"AAA0CCC0,M4.1.0/1,M11.1.0/2")))
        # glibc's file is at -1 h until 10 January: at the map's instants
        # its offsets after each change are the map's, not those before the
        # first.  Asked after the map's first change, where glibc's offset at
        # the window's start is asked of it: before that change, its answer
        # at the instant asked stands for it.
        c.append(replaced("another offset before the first change",
                          tzif(transitions=((utc(2000, 1, 1), 0), (utc(2026, 1, 10), 1)),
                               types=((-3600, 0, 8), (0, 0), (3600, 1, 4)), footer=european),
                          ruled(european), instants=(utc(2026, 7, 15, 12), utc(2026, 12, 14, 12))))
        # glibc's daylight time begins on 8 March; the layer's file changes
        # its name alone on 15 March, then begins daylight time on 29 March:
        # glibc's change into daylight time is at the map's instant of a
        # name, not at its change of offset.
        c.append(replaced("glibc's change at the map's change of name",
                          ruled(b"AAA0BBB-1,M3.2.0/1,M10.5.0/2"),
                          tzif(transitions=((utc(2000, 1, 1), 0), (utc(2026, 3, 15, 1), 1), (utc(2026, 3, 29, 1), 2),
                                            (utc(2026, 10, 25, 1), 0)),
                               types=((0, 0), (0, 0, 8), (3600, 1, 4)), footer=european)))
        # TZ names a file like a rule string: glibc reads the file (last
        # Sundays), the layer's open finds one glibc would reject and reads
        # TZ as the rule string (4th Sundays).  They disagree in March, and
        # the year is scanned; 25 October, both the 4th and the last Sunday,
        # is glibc's last (31 October in 2027), and the string the C library
        # disagreed with does not decide the week.  (Asked in July, glibc's
        # answer then stands for the one at the string's 22 March, and the
        # difference is not seen: a limit of the check.)
        fourth_sundays = "AAA0BBB-1,M3.4.0,M10.4.0"
        c.append(("zone file replaced by one glibc rejects, named like a rule string", fourth_sundays,
                  {fourth_sundays: ruled(b"AAA0BBB-1,M3.5.0,M10.5.0"), REPLACEMENT: b"not a zone file"}, 3600,
                  [utc(2026, 1, 15, 12), utc(2026, 12, 14, 12)], DAY))
        # The layer's own reads of the file fail after glibc has read it: the
        # file is named like a rule string, whose changes are the file's but
        # for three weeks of +3 h in May, which the file alone has.  The
        # record is glibc's, by the year scanned, not the rule string's.
        c.append(("zone file the layer cannot read", RULE_NAME,
                  {RULE_NAME: tzif(transitions=((utc(2000, 1, 1), 0), (utc(2026, 3, 29, 1), 1), (utc(2026, 5, 4), 2),
                                                (utc(2026, 5, 25), 1)),
                                   types=PLUS_1_AND_PLUS_2 + ((3 * 3600, 1, 8),), footer=RULE_NAME.encode()),
                   LAYER_READS_FAIL: b""},
                  3600, [utc(2026, 1, 15, 12), utc(2026, 7, 15, 12)], DAY))
    return c


def brute_force(env, asked_first, first, last, shortest, instants, pass_fds=()):
    """The referee's changes and offsets (tzoracle.Referee.changes) in
    processes whose first question is `asked_first`, as the program's is,
    with a step short enough for `shortest`, the shortest stretch of one
    offset; the interval split among JOBS processes."""
    return REFEREE.changes(env, first, last, 60 if shortest >= 60 else 1, instants, asked_first, harness.JOBS,
                           pass_fds)


def records(env, instants, flags=()):
    """The layer's records, each from a process of its own, as the program
    makes one: glibc's reading of some strings depends on what the process
    read before (it takes "posixrules" at the first tzset only)."""
    probe = harness.Probe(PROBE, env, flags)
    return [probe.records([(t, env["TZ"])])[0] for t in instants]


# What a run of the probe may take, in KiB of resident memory: the probe
# itself takes a few MiB, a file read whole far more.
LITTLE_MEMORY_KIB = 64 * 1024
SANITIZED = b"__asan_init" in open(PROBE, "rb").read()


def bounded_record(env, t, pass_fd):
    """The layer's record at t in a process of its own, with `pass_fd` open
    in it, and the peak of its resident memory in KiB.  Outside the
    sanitizers its address space is limited to 1 GiB, so that a reader
    without end fails instead of filling the machine."""
    if SANITIZED:  # no allocation beyond 256 MiB: a null answer instead
        options = [o for o in [env.get("ASAN_OPTIONS", "")] if o]
        env = dict(env, ASAN_OPTIONS=":".join(options + ["allocator_may_return_null=1", "max_allocation_size_mb=256"]))
    return harness.Probe(PROBE, env).record_and_peak_memory((t, env["TZ"]), (pass_fd,),
                                                            None if SANITIZED else 1 << 30)


def month_changes_by_c_library(env, asked_first, shortest, reach, pass_fds=()):
    """A month_changes function for tzoracle.judge_at: the C library's own
    changes within two days of a month, by brute force, and `reach`
    seconds more each way, where the C library's clock runs that far from
    the instant."""
    def month_changes(year, month):
        next_month = (year + 1, 1) if month == 12 else (year, month + 1)
        first = (tzoracle.days_from_civil(year, month, 1) - 2) * DAY - reach
        last = (tzoracle.days_from_civil(*next_month, 1) + 2) * DAY + reach
        found = brute_force(env, asked_first, first, last, shortest, [], pass_fds)
        return [] if found is None else tzoracle.on_clock(found[0])

    return month_changes


def judge_record(record, env, t, shortest, largest_offset, pass_fds=(), offset_now=None):
    """What is wrong with `record`, the layer's at t, by the C library's own
    changes; [] if nothing.  `offset_now`, if given, is the offset in force
    at t, where the brute force's own answer there is not the one asked."""
    now = brute_force(env, t, t, t, shortest, [t], pass_fds)
    if now is None:
        return ["at %d: the C library cannot convert it" % t]
    offset_now = now[1][t] if offset_now is None else offset_now
    # The local year of t, with room for the largest offset.
    year_start, year_end = tzoracle.year_bounds(tzoracle.local_year(t, offset_now))
    reach = largest_offset + 2 * DAY
    found = brute_force(env, t, year_start - reach, year_end + reach, shortest, [], pass_fds)
    if found is None:
        if record.status != -1:
            return ["at %d: status %d where the C library cannot convert the year" % (t, record.status)]
        return []
    kind, problem, year = tzoracle.judge_at(record, tzoracle.on_clock(found[0]), t, offset_now,
                                            month_changes_by_c_library(env, t, shortest, largest_offset, pass_fds))
    if problem is not None:
        return ["at %d (%s, %d): %s; the C library's changes %s" % (t, kind, year, problem, found[0][:8])]
    return []


def judge_case(tz, files, shortest, instants, largest_offset, directory, names_judged=False):
    """What is wrong with the layer's records for TZ=tz at `instants`, by
    the C library's own changes, and their names by its own names if
    `names_judged`; [] if nothing."""
    env = dict(os.environ, TZ=tz)
    if files:
        for name, data in files.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        env["TZDIR"] = directory
        if MUSL:  # musl reads no TZDIR: the file by its absolute path
            env["TZ"] = os.path.join(directory, tz)
    with contextlib.ExitStack() as served:
        if isinstance(files.get(tz), ServedByProc):
            env["TZ"] = served.enter_context(served_by_proc(files[tz]))
        probe_env = env
        if REPLACEMENT in files:  # the layer's own open of TZ's file opens the replacement
            probe_env = dict(env, LD_PRELOAD=SWAP_OPEN, SWAP_FROM=os.path.join(directory, tz),
                             SWAP_TO=os.path.join(directory, REPLACEMENT))
        elif LAYER_READS_FAIL in files:  # the layer's own reads of TZ's file fail
            probe_env = dict(env, LD_PRELOAD=SWAP_OPEN, SWAP_FROM=os.path.join(directory, tz))
        if probe_env is not env and SANITIZED:  # ASan's runtime is not first among the libraries then
            probe_env["ASAN_OPTIONS"] = ":".join(o for o in (env.get("ASAN_OPTIONS"), "verify_asan_link_order=0")
                                                 if o)
        # Judged by the C library reading TZ's own file, without the swap.
        problems = []
        judged = records(probe_env, instants)
        for t, record in zip(instants, judged):
            problems += judge_record(record, env, t, shortest, largest_offset)
        if REPLACEMENT in files:
            # The replacement's own record, which the layer gives where the
            # C library reads the replacement too, must not pass for the C
            # library's at any instant: else a layer that took the
            # replacement's data for the C library's would pass the case.
            for t, record in zip(instants, records(dict(env, TZ=REPLACEMENT), instants)):
                if not judge_record(record, env, t, shortest, largest_offset):
                    problems.append("at %d: the replacement's own record %s passes for the C library's" %
                                    (t, record.line))
        if names_judged:
            problems += judge_names(judged, env, instants)
    return problems


def judge_names(judged, env, instants):
    """What is wrong with the names of the records `judged`, the layer's at
    `instants`: the name of the time in force (daylight time's under
    status 2, else standard time's) must be the C library's own there."""
    names = harness.Probe(PROBE, env).c_library_names(env["TZ"], instants)
    problems = []
    for t, record, name in zip(instants, judged, names):
        in_force = record.daylight_name if record.status == 2 else record.standard_name
        if record.status != -1 and in_force != name:
            problems.append("at %d: the name in force %s, the C library's %s" % (t, in_force, name))
    return problems


class EveryKindOfTZ(unittest.TestCase):
    def test_records_show_what_the_c_library_does(self):
        for what, tz, files, shortest, instants, largest_offset, *names_judged in cases():
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                self.assertEqual(judge_case(tz, files, shortest, instants, largest_offset, directory,
                                            bool(names_judged)), [])

    def test_tz_naming_a_device_or_a_pipe(self):
        # glibc reads a zone file's header and stops where it is not TZif;
        # the layer must read no more than that of a file it can read again,
        # and nothing of a device or a pipe.  An endless file is read under
        # a limit of the process's memory (under the sanitizers, whose
        # shadow memory leaves no room for one, no allocation past 256 MiB),
        # and its peak is asserted either way.
        t = utc(2026, 7, 1)
        endless = subprocess.Popen(["yes", "TZif2"], stdout=subprocess.PIPE)
        try:
            for what, tz in (("/dev/zero", "/dev/zero"), ("/dev/urandom", "/dev/urandom"),
                             ("a pipe", "/proc/self/fd/%d" % endless.stdout.fileno())):
                with self.subTest(what):
                    env = dict(os.environ, TZ=tz)
                    record, peak_kib = bounded_record(env, t, endless.stdout.fileno())
                    self.assertLess(peak_kib, LITTLE_MEMORY_KIB)
                    self.assertEqual(judge_record(record, env, t, 3600, DAY, (endless.stdout.fileno(),)), [])
        finally:
            endless.kill()
            endless.wait()
            endless.stdout.close()

    def test_leap_second_zones(self):
        # London's changes on the 4th Sunday, the last of its month, in
        # October 2020 and March 2021: the years beside them decide which.
        table = [("right/America/New_York", [utc(1980, 6, 15), utc(2000, 6, 15), utc(2026, 6, 15)]),
                 ("right/Europe/London", [utc(2020, 6, 15), utc(2021, 6, 15)])]
        for zone, instants in table:
            with self.subTest(zone), tempfile.TemporaryDirectory() as directory:
                if not os.path.exists(os.path.join(tzoracle.zoneinfo_dir(), zone)):
                    self.skipTest("no %s in the zone data (Debian 13 ships right/ in tzdata-legacy)" % zone)
                self.assertEqual(judge_case(zone, {}, 3600, instants, DAY, directory), [])

    def test_the_first_and_last_years_a_time_t_holds(self):
        # localtime_r's first and last years are those whose tm_year is
        # INT_MIN and INT_MAX.  In them the year's window reaches past what
        # it converts: the query fails, whatever the zone.  The year within
        # each is whole: the record is the scanned one, and the offset it
        # has in force is the C library's, in whole minutes.  A year beyond them the C library
        # cannot convert at all, and says so: the query fails there too.
        first_year, last_year = -2**31 + 1900, 2**31 - 1 + 1900
        # (year, whether the query fails, whether localtime_r converts its middle)
        years = ((last_year + 1, True, False), (last_year, True, True), (last_year - 1, False, True),
                 (first_year - 1, True, False), (first_year, True, True), (first_year + 1, False, True))
        mid_year = [tzoracle.days_from_civil(year, 1, 1) * DAY + 180 * DAY for year, _, _ in years]
        for tz in ("UTC", "EST5EDT,M3.2.0,M11.1.0", "America/New_York"):
            env = dict(os.environ, TZ=tz)
            mapped = records(env, mid_year)
            scanned = records(env, mid_year, ["--scan-only"])
            offsets = harness.Probe(PROBE, env).c_library_offsets(tz, mid_year)
            for (year, fails, converts), by_map, by_scan, offset in zip(years, mapped, scanned, offsets):
                with self.subTest(tz=tz, year=year):
                    self.assertEqual(offset is not None, converts, "the C library's offset: %r" % offset)
                    if fails:
                        self.assertEqual((by_map.status, by_scan.status), (-1, -1))
                    else:
                        self.assertNotEqual(by_map.status, -1)
                        self.assertEqual(by_map, by_scan)
                        in_force = by_map.daylight_bias if by_map.status == 2 else by_map.standard_bias
                        self.assertEqual(-(by_map.bias + in_force), tzoracle.minutes(offset))


class GlibcReadings(unittest.TestCase):
    """glibc's own readings, which musl does not share (it reads no
    posixrules, has no default rules for a footer, and reads a month
    outside 1-12 its own way): not loaded under musl, as the files glibc
    rejects are not among musl's cases."""

    def test_footer_without_rules_beside_posixrules(self):
        # glibc reads "posixrules" in the middle of its first conversion past
        # the file's last transition, and takes its transitions from then
        # on; that first answer is computed with no rules at all (daylight
        # time, at every instant).  The report's offset in force is that
        # first answer, as `date`, which converts once, shows it; its rules
        # are glibc's changes from then on; by either path.
        posixrules = os.path.join(tzoracle.zoneinfo_dir(), "posixrules")
        if not os.path.exists(posixrules):
            self.skipTest("no posixrules in the zone data")
        instants = [utc(2026, 1, 15, 12), utc(2026, 7, 15, 12), utc(2026, 12, 14, 12)]
        with tempfile.TemporaryDirectory() as directory:
            shutil.copy(posixrules, os.path.join(directory, "posixrules"))
            with open(os.path.join(directory, "zone"), "wb") as f:
                f.write(tzif(transitions=((utc(2000, 1, 1), 0),), types=PLUS_1_AND_PLUS_2, footer=b"AAA-1BBB"))
            env = dict(os.environ, TZ="zone", TZDIR=directory)

            def first_answer(t):  # a process of its own converts once, at t
                offset = harness.Probe(PROBE, env).c_library_offsets("zone", [t])[0]
                if offset is None:
                    raise AssertionError("the C library cannot convert %d" % t)
                return offset

            for flags in ((), ("--scan-only",)):
                for t, record in zip(instants, records(env, instants, flags)):
                    with self.subTest(flags=flags, at=t):
                        self.assertEqual(judge_record(record, env, t, 3600, DAY, offset_now=first_answer(t)), [])
            # `date` converts once, now: it shows that first answer.
            shown = subprocess.run(["date", "+%s %z"], env=env, capture_output=True, text=True,
                                   check=True).stdout.split()
            offset = first_answer(int(shown[0]))
            self.assertEqual(shown[1], "%+03d%02d" % (offset // 3600, offset % 3600 // 60))

    def test_c_library_data_changing_within_the_year(self):
        # Asked first before the last transition of a file whose footer has
        # the default rules, glibc keeps its table until a question past
        # that transition, then drops it: its answer at an instant of the
        # table depends on whether it was asked past the transition before.
        # A year whose window reaches that transition has no record.
        t = utc(2026, 1, 15, 12)
        for what, data, in_table in TABLE_DROPPED_LATER:
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                with open(os.path.join(directory, "zone"), "wb") as f:
                    f.write(data)
                env = dict(os.environ, TZ="zone", TZDIR=directory)
                table = brute_force(env, t, t, t, 3600, [in_table])[1][in_table]
                footer = brute_force(env, utc(2026, 12, 14), t, t, 3600, [in_table])[1][in_table]
                self.assertNotEqual(table, footer)
                self.assertEqual(records(env, [t])[0].status, -1)

    def test_month_outside_the_table_is_scanned(self):
        # glibc looks a month outside 1-12 up outside its month table; the
        # layer scans such a rule string, and misses what is shorter than
        # its step: here 4 h of daylight time on 1 January, the year's only
        # two changes (docs/linux-conventions.md).
        tz, t = "AAA5BBB,M13.1.0,M11.1.0", utc(2026, 7, 1)
        env = dict(os.environ, TZ=tz)
        changes = brute_force(env, t, utc(2025, 12, 31), utc(2027, 1, 2), 60, [])[0]
        self.assertEqual([(at, before, after) for at, before, after, _ in changes],
                         [(utc(2026, 1, 1), -5 * 3600, -4 * 3600), (utc(2026, 1, 1, 4), -4 * 3600, -5 * 3600),
                          (utc(2027, 1, 1), -5 * 3600, -4 * 3600), (utc(2027, 1, 1, 4), -4 * 3600, -5 * 3600)])
        self.assertEqual(records(env, [t])[0].status, 0)


if MUSL:
    del GlibcReadings


if __name__ == "__main__":
    harness.run_tests()
