// Whether the process is secure (see secure_process.h): on Linux, the
// kernel's AT_SECURE flag, which both glibc and musl read.
#include "secure_process.h"

#if defined(__linux__)
#include <sys/auxv.h>

bool posix_tz::process_is_secure()
{
    return getauxval(AT_SECURE) != 0;
}
#else
bool posix_tz::process_is_secure()
{
    return true;
}
#endif
