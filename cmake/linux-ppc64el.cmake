# Linux on 64-bit little-endian POWER, Debian's ppc64el (package
# g++-powerpc64le-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(triplet powerpc64le-linux-gnu)
set(qemu_processor ppc64le)
set(debian_architecture ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
