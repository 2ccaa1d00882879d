// The reading of a C library whose zone data is not followed: it tells
// nothing, and every year is scanned.  Its loads fail; of the queries on
// its data the map asks only abbreviations_readable: true, the C
// library's own names.
#ifndef UNFOLLOWED_ZONE_H
#define UNFOLLOWED_ZONE_H

#include "zone_reading.h"

namespace posix_tz {
namespace unfollowed {

struct zone_data {
    zone_source source; // always source_unfollowed
};

#include "zone_reading_functions.h"

} // namespace unfollowed
} // namespace posix_tz

#endif
