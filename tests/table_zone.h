// A zone as a table, for the tests of the layer's parts: local time from
// the table instead of the C library, its clock read as the instant plus
// the offset (a zone without leap seconds).
#ifndef TESTS_TABLE_ZONE_H
#define TESTS_TABLE_ZONE_H

#include <vector>

#include "offset_changes.h"

// A local time type of the table: its offset and abbreviation.
struct zone_type {
    long utc_offset; // seconds east of UTC
    const char* abbreviation;
};

struct table_change {
    posix_tz::seconds_t at;
    zone_type after;
};

// The type before the first change, then the changes, in order.
struct table_zone {
    zone_type initial;
    std::vector<table_change> changes;
};

// The local time of `type` at `instant`, as the C library would give it.
inline posix_tz::local_time_type local_time(const zone_type& type, posix_tz::seconds_t instant)
{
    return {type.utc_offset, type.abbreviation, instant + type.utc_offset};
}

// A change at `at` from `before` to `after`, as the change finders give it.
inline posix_tz::offset_change change_at(posix_tz::seconds_t at, const zone_type& before, const zone_type& after)
{
    return {at, {before.utc_offset, before.abbreviation}, local_time(after, at)};
}

inline zone_type table_type_at(const table_zone& zone, posix_tz::seconds_t instant)
{
    zone_type type = zone.initial;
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
