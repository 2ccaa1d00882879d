// A zone as a table, for the tests of the layer's parts: local time from
// the table instead of the C library, its clock read as the instant plus
// the offset (a zone without leap seconds).
#ifndef TESTS_TABLE_ZONE_H
#define TESTS_TABLE_ZONE_H

#include <vector>

#include "offset_changes.h"

// A local time type of the table is the layer's own offset_with_name: its
// offset and abbreviation.
using posix_tz::offset_with_name;

struct table_change {
    posix_tz::seconds_t at;
    offset_with_name after;
};

// The type before the first change, then the changes, in order.
struct table_zone {
    offset_with_name initial;
    std::vector<table_change> changes;
};

// The local time of `type` at `instant`, as the C library would give it.
inline posix_tz::local_time_type local_time(const offset_with_name& type, posix_tz::seconds_t instant)
{
    return {type.utc_offset, type.abbreviation, instant + type.utc_offset};
}

// A change at `at` from `before` to `after`, as the change finders give it.
inline posix_tz::offset_change change_at(posix_tz::seconds_t at, const offset_with_name& before,
                                         const offset_with_name& after)
{
    return {at, before, local_time(after, at)};
}

inline offset_with_name table_type_at(const table_zone& zone, posix_tz::seconds_t instant)
{
    offset_with_name type = zone.initial;
    for (const table_change& c : zone.changes)
        if (c.at <= instant)
            type = c.after;
    return type;
}

inline bool table_query(void* context, posix_tz::seconds_t instant, posix_tz::local_time_type* type)
{
    *type = local_time(table_type_at(*static_cast<const table_zone*>(context), instant), instant);
    return true;
}

// The table as a source of local time.
inline posix_tz::local_time_source table_source(const table_zone& zone)
{
    return {table_query, const_cast<table_zone*>(&zone)};
}

#endif
