"""Records pinned by hand over the zone sources of tests/zones/: one table,
each record written out member by member and worked out by hand from the
source in the comment beside it; none comes from tzoracle.py.  The rules
that several tests pin (New York's, the European Union's, the United
States' of 1987-2006) are named once here.
"""
from harness import utc

# The zone sources, compiled together with zic into one directory named by
# TZDIR.
SOURCES = ["fixtures.zi", "one_change.zi", "envelope.zi", "three_offsets.zi", "sub_minute.zi",
           "negative_daylight.zi", "fourth_or_last.zi"]

# A rule as the probe prints it: wYear, wMonth, wDayOfWeek (0 = Sunday),
# wDay (occurrence, 5 = last), wHour, wMinute, wSecond, wMilliseconds.
ZERO = (0, 0, 0, 0, 0, 0, 0, 0)

SUNDAY, THURSDAY, FRIDAY, SATURDAY = 0, 4, 5, 6


def rule(month, weekday, occurrence, hour, minute=0, second=0):
    return (0, month, weekday, occurrence, hour, minute, second, 0)


# (DaylightDate, StandardDate) of the rules the tests share.  The United
# States since 2007: the 2nd Sunday of March at 02:00 standard time, the
# 1st Sunday of November at 02:00 daylight time (also glibc's default rules
# for a rule string without any).
US_RULES = (rule(3, SUNDAY, 2, 2), rule(11, SUNDAY, 1, 2))
# The United States, 1987-2006: the 1st Sunday of April, the last of October.
OLD_US_RULES = (rule(4, SUNDAY, 1, 2), rule(10, SUNDAY, 5, 2))
# The European Union: the last Sunday of March at 01:00 UTC, on the GMT
# clock 01:00, and the last of October at 01:00 UTC, on the BST clock 02:00.
EU_RULES = (rule(3, SUNDAY, 5, 1), rule(10, SUNDAY, 5, 2))

# (zone, instant, status, Bias, DaylightBias, DaylightDate, StandardDate,
#  StandardName, DaylightName).  StandardBias is always 0.
PINNED = [
    # One change (one_change.zi): +04 to +03 on Sunday 4 October 2026 at
    # 02:00 +04.  +03 is standard time, +04 daylight time, and the year
    # starts in daylight time, so DaylightDate is the year's first instant,
    # 1 January 2026 00:00, the 1st Thursday of January; StandardDate is the
    # change on the +04 clock, the 1st Sunday of October, 02:00.  Bias
    # -180, DaylightBias 180 - 240 = -60.  Status 2 while +04 is in force.
    ("Conventions/One_Change", utc(2026, 6, 1), 2, -180, -60, rule(1, THURSDAY, 1, 0), rule(10, SUNDAY, 1, 2),
     "+03", "+04"),
    ("Conventions/One_Change", utc(2026, 12, 14), 1, -180, -60, rule(1, THURSDAY, 1, 0), rule(10, SUNDAY, 1, 2),
     "+03", "+04"),
    # The year after: no change, status 0, zero rules, Bias from +03.
    ("Conventions/One_Change", utc(2027, 6, 1), 0, -180, 0, ZERO, ZERO, "+03", "+03"),
    # The envelope (envelope.zi): +02 from Sunday 8 March (the 2nd) at 02:00
    # +01, +01 from 17 May, +02 from 21 June, +01 from Sunday 1 November
    # (the 1st) at 02:00 +02.  The rules are the first change up and the
    # last down; the status follows the offset in force, +01 on 1 June.
    ("Conventions/Envelope", utc(2026, 6, 1), 1, -60, -60, rule(3, SUNDAY, 2, 2), rule(11, SUNDAY, 1, 2), "+01",
     "+02"),
    ("Conventions/Envelope", utc(2026, 7, 15), 2, -60, -60, rule(3, SUNDAY, 2, 2), rule(11, SUNDAY, 1, 2), "+01",
     "+02"),
    # Three offsets (three_offsets.zi): GMT, BST from Sunday 8 March 01:00
    # UTC, BDST (+2) from 3 May, BST from 9 August, GMT from Sunday
    # 1 November 01:00 UTC.  Into daylight time: 8 March, 01:00 on the GMT
    # clock, the 2nd Sunday; out of it: 1 November, read on the highest
    # clock, +2: 03:00, the 1st Sunday.  DaylightBias 0 - 120.  BST alone
    # is daylight time too (status 2 on 15 September).
    ("Conventions/Three_Offsets", utc(2026, 6, 15), 2, 0, -120, rule(3, SUNDAY, 2, 1), rule(11, SUNDAY, 1, 3),
     "GMT", "BDST"),
    ("Conventions/Three_Offsets", utc(2026, 9, 15), 2, 0, -120, rule(3, SUNDAY, 2, 1), rule(11, SUNDAY, 1, 3),
     "GMT", "BDST"),
    ("Conventions/Three_Offsets", utc(2026, 12, 14), 1, 0, -120, rule(3, SUNDAY, 2, 1), rule(11, SUNDAY, 1, 3),
     "GMT", "BDST"),
    # A sub-minute offset (sub_minute.zi): MMT, -0:44:30, to GMT on Friday
    # 7 January 1972 at 00:00:00 MMT, the 1st Friday, exact to the second
    # on the -0:44:30 clock.  The year starts in standard time (MMT, the
    # lower) and ends in daylight time, so StandardDate is 1 January 1972
    # 00:00, the 1st Saturday.  Bias -(-44.5) and DaylightBias -44.5 - 0
    # are truncated to whole minutes: 44 and -44.
    ("Conventions/Sub_Minute", utc(1972, 6, 1), 2, 44, -44, rule(1, FRIDAY, 1, 0), rule(1, SATURDAY, 1, 0), "MMT",
     "GMT"),
    ("Conventions/Sub_Minute", utc(1971, 6, 1), 0, 44, 0, ZERO, ZERO, "MMT", "MMT"),
    # Negative daylight time (negative_daylight.zi): the data's standard
    # time is IST (+1), its daylight time GMT.  The lower offset, GMT, is
    # standard time in the record: into IST on Sunday 8 March 2026 (the
    # 2nd) at 01:00 UTC, 01:00 GMT; back to GMT on Sunday 1 November (the
    # 1st) at 01:00 UTC, 02:00 IST.  Status 2 in July, when the data's
    # "standard" IST is in force.
    ("Conventions/Negative_Daylight", utc(2026, 7, 1), 2, 0, -60, rule(3, SUNDAY, 2, 1), rule(11, SUNDAY, 1, 2),
     "GMT", "IST"),
    ("Conventions/Negative_Daylight", utc(2026, 12, 14), 1, 0, -60, rule(3, SUNDAY, 2, 1), rule(11, SUNDAY, 1, 2),
     "GMT", "IST"),
    # The 4th Sunday or the last (fourth_or_last.zi): both zones change on
    # Sunday 25 October 2026, 02:00 XDT, the 4th and last Sunday.  In the
    # nearest years with five October Sundays, 2023 and 2027, the last
    # Sunday is the 29th and the 31st (5th), and Sun>=22 the 22nd and the
    # 24th (4th).  DaylightDate: Sunday 8 March, the 2nd, 02:00 XST.
    ("Conventions/Last_Sunday", utc(2026, 12, 14), 1, 300, -60, rule(3, SUNDAY, 2, 2), rule(10, SUNDAY, 5, 2),
     "XST", "XDT"),
    ("Conventions/Fourth_Sunday", utc(2026, 12, 14), 1, 300, -60, rule(3, SUNDAY, 2, 2), rule(10, SUNDAY, 4, 2),
     "XST", "XDT"),
    # The zones of fixtures.zi, with today's rules.  New York in December
    # 2026: standard time; into EDT on the 2nd Sunday of March at 02:00 EST,
    # back on the 1st Sunday of November at 02:00 EDT.
    ("Fixtures/New_York", utc(2026, 12, 14, 12), 1, 300, -60, *US_RULES, "EST", "EDT"),
    # London: the last Sunday of March at 01:00 GMT and of October at 02:00
    # BST (01:00 UTC), 5 also in 2026 and 2030, when 25 and 27 October are
    # the 4th Sundays.  The status turns at 01:00 UTC on 29 March 2026 to
    # the second: standard time a second before, daylight time from then.
    ("Fixtures/London", utc(2026, 12, 14), 1, 0, -60, *EU_RULES, "GMT", "BST"),
    ("Fixtures/London", utc(2026, 3, 29, 0, 59, 59), 1, 0, -60, *EU_RULES, "GMT", "BST"),
    ("Fixtures/London", utc(2026, 3, 29, 1), 2, 0, -60, *EU_RULES, "GMT", "BST"),
    ("Fixtures/London", utc(2030, 7, 1), 2, 0, -60, *EU_RULES, "GMT", "BST"),
    # Dublin's data flags winter (GMT) as DST and summer (IST) as standard
    # time; Windows still calls summer daylight time: Dublin is reported
    # exactly like London, at the same instants, but for IST's name.
    ("Fixtures/Dublin", utc(2026, 12, 14), 1, 0, -60, *EU_RULES, "GMT", "IST"),
    ("Fixtures/Dublin", utc(2026, 3, 29, 0, 59, 59), 1, 0, -60, *EU_RULES, "GMT", "IST"),
    ("Fixtures/Dublin", utc(2026, 3, 29, 1), 2, 0, -60, *EU_RULES, "GMT", "IST"),
    ("Fixtures/Dublin", utc(2030, 7, 1), 2, 0, -60, *EU_RULES, "GMT", "IST"),
    # Jerusalem's "Friday on or after the 23rd" falls in March's last week
    # in 2026 (the 27th) but keeps its plain occurrence, the 4th Friday.
    ("Fixtures/Jerusalem", utc(2026, 6, 1), 2, -120, -60, rule(3, FRIDAY, 4, 2), rule(10, SUNDAY, 5, 2), "IST",
     "IDT"),
    # No change: status 0, zero rules, Bias from JST.
    ("Fixtures/Tokyo", utc(2026, 12, 14), 0, -540, 0, ZERO, ZERO, "JST", "JST"),
    # glibc looks for a zone file before it reads TZ as a rule string, so
    # TZ=EST5EDT gives the file's rules (April to October), not the
    # string's, which has no rules part (March to November by default).
    ("EST5EDT", utc(2000, 6, 1), 2, 300, -60, *OLD_US_RULES, "EST", "EDT"),
]
