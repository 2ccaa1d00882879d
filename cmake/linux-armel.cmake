# Linux on 32-bit ARM with software floating point, Debian's armel, as on
# older ARM boards without an FPU (package g++-arm-linux-gnueabi).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(triplet arm-linux-gnueabi)
set(qemu_processor arm)
set(debian_architecture armel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
