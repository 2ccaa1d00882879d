// The zone file that the C library reads, as a map of where its UTC offset
// can change: the file bounds the instants of change; the C library alone
// says what the offsets are.
#ifndef ZONE_FILE_MAP_H
#define ZONE_FILE_MAP_H

#include "civil_time.h"

namespace posix_tz {

// What the map gives when the file cannot bound the changes: the caller
// then scans.
const int no_zone_file_map = -1;

// The instants in [first, last] (seconds since the epoch) at which, by the
// zone file that glibc's localtime_r reads under the current TZ, the UTC
// offset may change: the offset at every other instant of the interval is
// that of the second before it.  Writes the first `capacity` of them, in
// order, to `instants`, and returns how many there are, or
// no_zone_file_map whenever anything is unusual.  Call it after a
// localtime_r under that TZ (and, as for localtime_r itself, after tzset()
// if TZ has changed).  The file is never a source of offsets.
int zone_file_change_instants(seconds_t first, seconds_t last, seconds_t* instants, int capacity);

// The same for an open TZif file.
int tzif_change_instants(int fd, seconds_t first, seconds_t last, seconds_t* instants, int capacity);

} // namespace posix_tz

#endif
