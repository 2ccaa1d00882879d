// A C library not followed (see unfollowed_zone.h): nothing is read, no
// question is answered.
#include "unfollowed_zone.h"

namespace posix_tz {

layer_failure unfollowed::load(const char*, seconds_t, zone_file_bytes*, zone_data* data)
{
    *data = zone_data();
    return layer_failure::map_cannot_tell;
}

layer_failure unfollowed::load_from_file(int, zone_file_bytes*, zone_data* data)
{
    *data = zone_data();
    return layer_failure::map_cannot_tell;
}

bool unfollowed::refuses_in_secure_process(const char*)
{
    return false;
}

// Its names are the C library's own; nothing says they lie elsewhere.
bool unfollowed::abbreviations_readable(const zone_data&)
{
    return true;
}

bool unfollowed::offset_range(const zone_data&, long*, long*)
{
    return false;
}

bool unfollowed::type_at(const zone_data&, seconds_t, zone_data_type*)
{
    return false;
}

bool unfollowed::types_around(const zone_data&, seconds_t, zone_data_type*, zone_data_type*)
{
    return false;
}

count_result unfollowed::candidates(const zone_data&, seconds_t, seconds_t, seconds_t*, int)
{
    return failed(layer_failure::map_cannot_tell);
}

seconds_t unfollowed::data_changes_at(const zone_data&)
{
    return never;
}

bool unfollowed::reads_tz_rule_string(const zone_data&)
{
    return false;
}

long unfollowed::leap_seconds(const zone_data&)
{
    return 0;
}

} // namespace posix_tz
