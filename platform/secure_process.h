// Whether the process is set-user-ID or otherwise secure, where the C
// libraries refuse some zone files that they read elsewhere.
#ifndef SECURE_PROCESS_H
#define SECURE_PROCESS_H

namespace posix_tz {

// True in a secure process: on Linux where the kernel's AT_SECURE says so
// (false where the kernel gives no AT_SECURE); elsewhere always, as the
// system does not tell.
bool process_is_secure();

} // namespace posix_tz

#endif
