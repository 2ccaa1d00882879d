// Whether the process is set-user-ID or otherwise secure, where the C
// libraries refuse some zone files that they read elsewhere.
#ifndef SECURE_PROCESS_H
#define SECURE_PROCESS_H

namespace posix_tz {

// True in a secure process, and where the system does not tell.
bool process_is_secure();

} // namespace posix_tz

#endif
