// Reading a zone file's bytes (see zone_file.h).
#include "zone_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace posix_tz {

int64_t regular_file_size(int fd, bool* is_directory)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    *is_directory = S_ISDIR(st.st_mode);
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

layer_failure read_file_bytes(int fd, zone_file_bytes* bytes, int64_t wanted, int64_t* have)
{
    if (!bytes->make_room(static_cast<int>(wanted)))
        return layer_failure::no_memory;
    while (*have < wanted) {
        const ssize_t got = pread(fd, bytes->items + *have, static_cast<size_t>(wanted - *have), *have);
        if (got < 0)
            return layer_failure::file_unreadable;
        if (got == 0)
            break; // the file is shorter than it was
        *have += got;
    }
    // What lies past the file's bytes is not the file's: under
    // AddressSanitizer a read of it is reported.
    bytes->hold_only(static_cast<int>(*have));
    return layer_failure::none;
}

} // namespace posix_tz
