# Packages a user can install, made with cpack from a build tree:
#   a Debian package (cpack -G DEB in build/release), and
#   a zip of the Windows programs (scripts/package --windows puts the 32-bit
#   and the 64-bit build into one zip, one folder each).
set(CPACK_PACKAGE_NAME time-zone-report) # Debian names have no underscores
set(CPACK_PACKAGE_VENDOR "time_zone_report")
set(CPACK_PACKAGE_CONTACT "time_zone_report developers <time-zone-report@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prints the machine's time-zone transition rules")
set(CPACK_PACKAGE_DESCRIPTION
    "time_zone_report prints the status of GetTimeZoneInformation and the two\n"
    "transition rules of the record it returns, DaylightDate and StandardDate,\n"
    "one member a line, as the operating system holds them.  On POSIX systems\n"
    "the record is built from the C library's view of local time.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The program needs only the C library; the zone names it reports come from
# the system's zone data.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tzdata")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
