// The functions every reading of a C library's zone data defines for its
// own `zone_data`, with their contracts.  Included, without a guard, inside
// each reading's namespace (glibc_zone.h, musl_zone.h, unfollowed_zone.h),
// and each is defined by its qualified name: a reading whose functions
// differ from these does not compile.
//
// `zone_data` holds what the C library read, as it read it: it points into
// the zone file's bytes that load read, into TZ's value in the environment
// (a rule string), or into constant text; every query below is const and
// reads nothing but memory, and all but abbreviations_readable are asked
// only of data whose load succeeded.

// What the C library reads for TZ's value `tz` (null: TZ unset), as it
// resolves the name, and as its data stands once its first conversion has
// been at `first_asked` (only glibc's changes with the questions).  The
// zone file it reads goes into `bytes`; any other file it needs is read
// now.  map_cannot_tell where its answers cannot be told (among them, in a
// secure process, a name it refuses, and a TZ rule string glibc takes
// "posixrules" for, or whose "posixrules" the layer cannot read; for a
// zone file's footer, the queries past its last transition tell nothing
// instead); no_memory or file_unreadable where the layer's own read of the
// zone file fails.  Call tzset() first.
layer_failure load(const char* tz, seconds_t first_asked, zone_file_bytes* bytes, zone_data* data);

// The same for the zone file at `fd`, as under a TZ naming it.  For the
// tests.  Of a file the C library does not read as a zone file, glibc
// reads TZ's name as a rule string, which the file does not tell
// (map_cannot_tell); musl takes the rule string "UTC".
//
// In both loads, a file the layer cannot open is taken as one the C
// library cannot open: its open is not told apart from the C library's.
layer_failure load_from_file(int fd, zone_file_bytes* bytes, zone_data* data);

// True if the C library, in a set-user-ID or otherwise secure process,
// refuses the zone file TZ's value `tz` (null: unset) names, by its own
// rule.
bool refuses_in_secure_process(const char* tz);

// True if the abbreviations the C library gives (tm_zone) can be read,
// whether the load succeeded or not: glibc's always, its own copies;
// musl's where they are its own copies (a rule string, "UTC"), or the
// load found each inside the file it maps.
bool abbreviations_readable(const zone_data& data);

// Widens [*lowest, *highest] to hold every UTC offset the data can give
// (glibc's leaves out its rule strings', which lie within 26 hours: it
// caps an offset at 24:59:59, and a daylight offset left out is the
// standard's and an hour);
// false where it cannot tell.
bool offset_range(const zone_data& data, long* lowest, long* highest);

// The C library's local time type at `instant`; false where it cannot be
// told.
bool type_at(const zone_data& data, seconds_t instant, zone_data_type* type);

// The types at the second before `instant` and at it; false where either
// cannot be told.
bool types_around(const zone_data& data, seconds_t instant, zone_data_type* before, zone_data_type* after);

// How many instants in (first, last] the C library's answer can change at,
// the first `capacity` of them written, unordered, possibly repeated; or
// map_cannot_tell, or c_library_data_changes (glibc's alone).
count_result candidates(const zone_data& data, seconds_t first, seconds_t last, seconds_t* found, int capacity);

// The first instant at which a conversion changes the C library's data,
// `never` where none: glibc, first asked before a zone file's last
// transition, drops the table there, or takes "posixrules", where the
// footer names a daylight time without rules.  musl's data never changes.
seconds_t data_changes_at(const zone_data& data);

// True if the answers come from TZ's own rule string (or the UTC the C
// library falls back on where it finds no file or rejects the one it
// finds), read without a file: no
// file replaced between the C library's reading and this one changes it,
// unless the layer cannot open or accept a file TZ names that the C
// library read.  False for glibc's string without rules, whose changes
// depend on "posixrules".
bool reads_tz_rule_string(const zone_data& data);

// The largest leap-second correction of the file the C library read, in
// seconds: how far apart its clock and the instant can run (glibc's, kept
// where glibc has since dropped the table and they no longer run apart:
// the window is then only wider than it need be).  musl reads none.
long leap_seconds(const zone_data& data);
