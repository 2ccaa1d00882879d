# Static Linux programs on musl, the C library of Alpine and many other
# containers: clang, with Debian's musl-dev for the headers, the start files
# and libc.a.  Only musl's headers are seen, and no C++ library is linked:
# the program and the layer use the C library alone.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET x86_64-linux-musl)

set(musl_include /usr/include/x86_64-linux-musl)
set(musl_lib /usr/lib/x86_64-linux-musl)
# The compile flags reach the link too, where clang finds -nostdinc unused.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -isystem ${musl_include} -fno-exceptions -fno-rtti -Wno-unused-command-line-argument")
# -s: linked without a symbol table.  clang's link-time optimisation
# (ThinLTO) names the functions it makes global after a hash of each
# object, which holds the source's path; a symbol table, and the build ID
# computed over the whole program, would differ between two folders.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -nostdlib -s")
# musl's start files around the objects, then its C library.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> ${musl_lib}/crt1.o ${musl_lib}/crti.o <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${musl_lib}/libc.a ${musl_lib}/crtn.o")
