// Proof from the zone file that the C library reads that the UTC offset
// cannot change in an interval, so that the layer need not scan it.
#ifndef ZONE_FILE_PROOF_H
#define ZONE_FILE_PROOF_H

#include "civil_time.h"

namespace posix_tz {

// True only when it is certain that the C library's localtime_r gives one
// UTC offset for every instant in [first, last] (seconds since the epoch)
// under the current TZ.  Call it after a localtime_r under that TZ (and, as
// for localtime_r itself, after tzset() if TZ has changed).  False whenever anything is unusual; the caller
// then scans.  The file is read only to prove that; offsets, names and
// biases always come from the C library.
bool zone_file_proves_no_change(seconds_t first, seconds_t last);

// The same proof for an open TZif file.
bool tzif_proves_no_change(int fd, seconds_t first, seconds_t last);

} // namespace posix_tz

#endif
