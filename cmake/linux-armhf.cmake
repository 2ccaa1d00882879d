# Linux on 32-bit ARM with hardware floating point, Debian's armhf, as on a
# Raspberry Pi's 32-bit systems (package g++-arm-linux-gnueabihf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(triplet arm-linux-gnueabihf)
set(qemu_processor arm)
set(debian_architecture armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
