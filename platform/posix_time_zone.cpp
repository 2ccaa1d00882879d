// GetTimeZoneInformation for POSIX systems.
//
// The record is built from the C library's own view of local time
// (localtime_r, with tm_gmtoff and tm_zone), so it honours TZ and
// /etc/localtime exactly as every other program on the machine does.  Three
// parts do the work, each in its own file:
//
//   offset_changes.cpp    finds the year's changes of UTC offset, asking
//                         only for the offset at an instant;
//   zone_file_proof.cpp   proves from the zone file, where it can, that the
//                         year has none, to spare that scan (it never
//                         supplies an offset);
//   time_zone_record.cpp  turns the changes into Windows' record.
#include "posix_time_zone.h"

#include "offset_changes.h"
#include "posix_time_zone_internal.h"
#include "time_zone_record.h"
#include "zone_file_proof.h"

namespace posix_tz {

namespace {

// Further than any UTC offset: the scan starts this far before the local
// year and ends this far after it, so that no change of the year is missed.
const seconds_t year_margin = 26 * seconds_per_hour;

// Far more than any year of real zone data holds; further changes are
// ignored.
const int max_changes = 16;

// The C library's local time type at `instant`.
bool c_library_local_time(seconds_t instant, local_time_type* type)
{
    const time_t t = static_cast<time_t>(instant);
    struct tm tm;
    if (static_cast<seconds_t>(t) != instant || localtime_r(&t, &tm) == nullptr)
        return false;
    type->utc_offset = tm.tm_gmtoff;
    type->abbreviation = tm.tm_zone;
    return true;
}

// The changes of offset in the local calendar year, into `changes`.
int find_year_changes(year_t year, bool may_read_zone_file, offset_change* changes)
{
    const seconds_t scan_first = days_from_civil(year, 1, 1) * seconds_per_day - year_margin;
    const seconds_t scan_last = days_from_civil(year + 1, 1, 1) * seconds_per_day + year_margin;
    if (may_read_zone_file && zone_file_proves_no_change(scan_first, scan_last))
        return 0;
    offset_change found[max_changes];
    const int found_count = find_offset_changes(c_library_local_time, scan_first, scan_last, found, max_changes);
    return changes_in_year(year, found, found_count, changes);
}

DWORD time_zone_information_at(time_t instant, LPTIME_ZONE_INFORMATION tzi, bool may_read_zone_file)
{
    *tzi = TIME_ZONE_INFORMATION();
    struct tm now;
    if (localtime_r(&instant, &now) == nullptr)
        return TIME_ZONE_ID_INVALID;
    const year_t year = static_cast<year_t>(now.tm_year) + 1900;
    offset_change changes[max_changes];
    const int count = find_year_changes(year, may_read_zone_file, changes);
    if (count == 0)
        return record_without_changes({now.tm_gmtoff, now.tm_zone}, tzi);
    return record_from_changes(c_library_local_time, year, changes, count, now.tm_gmtoff, tzi);
}

} // namespace

DWORD GetTimeZoneInformationAt(time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    return time_zone_information_at(instant, tzi, true);
}

DWORD GetTimeZoneInformationByScanAt(time_t instant, LPTIME_ZONE_INFORMATION tzi)
{
    return time_zone_information_at(instant, tzi, false);
}

} // namespace posix_tz

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    return posix_tz::GetTimeZoneInformationAt(time(nullptr), tzi);
}
