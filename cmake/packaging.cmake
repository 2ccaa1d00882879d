# Packages a user can install, made with cpack from a build tree:
#   a Debian package (cpack -G DEB in build/release), and
#   a zip of the Windows programs (scripts/package --windows puts the 32-bit
#   and the 64-bit build into one zip, one folder each);
# and the documents installed on Linux with the program.
set(CPACK_PACKAGE_NAME time-zone-report) # Debian names have no underscores
set(CPACK_PACKAGE_VENDOR "time_zone_report")
# The package's maintainer, "Name <mail>", in its Maintainer field and in its
# changelog.  example.org is reserved for examples (RFC 2606): it reaches no
# one, and a distributor sets its own address at configure time.
set(TIME_ZONE_REPORT_MAINTAINER "time_zone_report developers <time-zone-report@example.org>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <mail>\"")
set(CPACK_PACKAGE_CONTACT "${TIME_ZONE_REPORT_MAINTAINER}")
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

# The version is project()'s alone: the manual page, the changelog and the
# packages' names take it from there.
set(documents_dir ${PROJECT_BINARY_DIR}/documents)
configure_file(${PROJECT_SOURCE_DIR}/docs/time_zone_report.1.in ${documents_dir}/time_zone_report.1 @ONLY)

# The documents installed on Linux, made in the build tree: the manual page
# and the changelog gzipped, as Debian wants them, and the copyright file in
# Debian's machine-readable form, with the terms of LICENSE.  A package whose
# version has no Debian revision (0.1.0, not 0.1.0-1) is native: its one
# changelog is changelog.gz, not changelog.Debian.gz.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(time_zone_report_manual_page ${documents_dir}/time_zone_report.1.gz)
  set(time_zone_report_changelog ${documents_dir}/changelog.gz)
  set(time_zone_report_copyright ${documents_dir}/copyright)

  configure_file(${PROJECT_SOURCE_DIR}/docs/changelog.in ${documents_dir}/changelog @ONLY)

  # LICENSE's notice line ("Copyright (c) YEAR HOLDER") gives the Copyright
  # field; its terms, from "Permission", the licence text, each line indented
  # by one space and each blank line written as " .".
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n")
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
  endif()
  set(copyright_notice "${CMAKE_MATCH_1}")
  string(FIND "${licence}" "Permission" terms_start)
  string(SUBSTRING "${licence}" ${terms_start} -1 licence_terms)
  string(STRIP "${licence_terms}" licence_terms)
  string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
  string(REPLACE "\n" "\n " licence_terms " ${licence_terms}")
  configure_file(${PROJECT_SOURCE_DIR}/docs/copyright.in ${time_zone_report_copyright} @ONLY)

  # gzip -9n: the best compression, and neither the file's name nor its time
  # in the header, so that two builds of one source give the same bytes.
  # gzip is in every Debian system (an essential package).
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  add_custom_command(OUTPUT ${time_zone_report_manual_page}
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${documents_dir}/time_zone_report.1
    DEPENDS ${documents_dir}/time_zone_report.1
    VERBATIM)
  add_custom_command(OUTPUT ${time_zone_report_changelog}
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${documents_dir}/changelog
    DEPENDS ${documents_dir}/changelog
    VERBATIM)
  add_custom_target(documents ALL DEPENDS ${time_zone_report_manual_page} ${time_zone_report_changelog})
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
