// Reading a zone file's bytes, within one bound, for either C library's
// reading of it.
#ifndef ZONE_FILE_H
#define ZONE_FILE_H

#include <stddef.h>
#include <stdint.h>

#include "layer_result.h"
#include "scratch_array.h"

namespace posix_tz {

// The most of a zone file the layer reads: far above any real one (the
// largest of tzdata's are under 4 KiB) and the tests' crafted ones (110 KiB),
// small enough to hold in memory.  A file the C library would read more of
// is not followed: its year is scanned.
const int zone_file_read_limit = 1 << 20;

// A zone file's bytes: most files fit on the stack.
typedef scratch_array<unsigned char, 8192> zone_file_bytes;

// The size of the regular file at `fd`: -1 if it is not one, or cannot be
// asked; *is_directory set where it can.  What the C library read from
// anything else (a device, a pipe) cannot be read again.
int64_t regular_file_size(int fd, bool* is_directory);

// Reads the file's bytes from *have up to `wanted` (at most
// zone_file_read_limit) into `bytes`, and sets *have to how many of its first
// bytes `bytes` then holds (fewer where the file ends sooner).  Fails with
// no_memory, or file_unreadable where a read fails: the layer's own
// failures, never the C library's verdict on the file.
layer_failure read_file_bytes(int fd, zone_file_bytes* bytes, int64_t wanted, int64_t* have);

// Joins `dir`, a slash and `name` into `path` of `size` bytes, ended by
// '\0' (a null `dir` adds nothing before the slash); false if they do not
// fit.  (Inline: each reading builds a path or three a load.)
inline bool join_path(char* path, size_t size, const char* dir, const char* name)
{
    size_t n = 0;
    const char* const parts[] = {dir, "/", name};
    for (const char* part : parts)
        for (; part != nullptr && *part != '\0'; ++part) {
            if (n + 1 >= size)
                return false;
            path[n++] = *part;
        }
    path[n] = '\0';
    return true;
}

} // namespace posix_tz

#endif
