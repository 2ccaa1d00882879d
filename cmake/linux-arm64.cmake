# Linux on 64-bit ARM, Debian's arm64 (package g++-aarch64-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triplet aarch64-linux-gnu)
set(qemu_processor aarch64)
set(debian_architecture arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
