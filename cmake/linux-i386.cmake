# Linux on 32-bit x86, Debian's i386 (package g++-i686-linux-gnu), with a
# 64-bit time_t as every Linux build asks (CMakeLists.txt).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triplet i686-linux-gnu)
set(qemu_processor i386)
set(debian_architecture i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
