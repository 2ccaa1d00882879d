# Linux on 64-bit LoongArch, Debian's loong64 (package
# g++-loongarch64-linux-gnu, in Debian 13 and later).
set(CMAKE_SYSTEM_PROCESSOR loongarch64)
set(triplet loongarch64-linux-gnu)
set(qemu_processor loongarch64)
set(debian_architecture loong64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
