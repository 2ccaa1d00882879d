// Why a part of the layer gives no answer, kept apart from what it gives:
// one enum of reasons for every part that can fail for more than one (a
// part with one reason answers bool), and a count that is always a count.
#ifndef LAYER_RESULT_H
#define LAYER_RESULT_H

namespace posix_tz {

enum class layer_failure {
    none,
    // The C library cannot convert an instant asked: it cannot describe
    // the interval.
    unconvertible_instant,
    // The layer found no memory for what it needs.
    no_memory,
    // The layer's own read of a zone file it opened failed: what the C
    // library read of it is not known.
    file_unreadable,
    // No window holds the year: the C library names ever larger offsets.
    offsets_keep_growing,
    // The C library's answers changed between two scans of one window (its
    // data replaced meanwhile).
    answers_changed,
    // The map cannot tell where the C library's answer changes (its data
    // is not followed, it would read outside it, or its answer depends on
    // what it was asked before): the year is scanned instead.
    map_cannot_tell,
    // The C library's answers are not the map's (its data replaced since
    // it read it): the year is scanned instead.
    c_library_disagrees_with_map,
    // The C library's data would change at one of the window's questions:
    // its answers before that question and after it are of different
    // data, and depend on the order they are asked in.  There is then no
    // record of the year.
    c_library_data_changes,
};

// How many things a search found, or why it found none: `count` is
// meaningful only where `failure` is none.
struct count_result {
    int count;
    layer_failure failure;
};

inline count_result counted(int count)
{
    return {count, layer_failure::none};
}

inline count_result failed(layer_failure why)
{
    return {0, why};
}

} // namespace posix_tz

#endif
