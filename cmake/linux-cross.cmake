# Cross-compiling for Linux on another processor with Debian's cross
# compilers (g++-<triplet>), for the triplet, qemu's name of the processor
# and the Debian architecture that the including toolchain file sets.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_CXX_COMPILER ${triplet}-g++)

# Debian's cross packages put the target's C library and headers here.
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The programs built run here under qemu's user-mode emulator (qemu-user),
# which finds the target's loader and libraries under the same prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu_processor} -L /usr/${triplet})

# cpack would otherwise ask dpkg for the architecture of the build machine.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
