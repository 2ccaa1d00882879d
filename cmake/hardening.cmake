# Hardening of the Linux builds, as Debian hardens its own packages
# (dpkg-buildflags): the stack protector on functions with arrays or
# addresses taken, the C library's checked string and memory functions
# (_FORTIFY_SOURCE 3 where the compiler and the C library know the sizes of
# objects at run time, else 2), read-only relocations resolved at start-up
# (-z relro -z now), probes of large stack allocations (stack clash), and the
# processor's control-flow protection: CET marks on x86, pointer
# authentication and branch targets on 64-bit ARM.  PIE is the compiler's
# default in Debian.  Each flag is used only where the compiler accepts it
# without a word: stack clash protection, for one, is not on every processor.
#
# The Windows builds keep mingw-w64's own settings, which give ASLR, DEP and
# on x64 high-entropy addresses (tests/windows_test.py checks them).
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

function(time_zone_report_hardening)
  set(CMAKE_REQUIRED_FLAGS -Werror)
  set(hardening_compile_options -fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
    string(MAKE_C_IDENTIFIER "TIME_ZONE_REPORT_HAS${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
      list(APPEND hardening_compile_options ${flag})
    endif()
  endforeach()

  # Level 3 needs the compiler's __builtin_dynamic_object_size and glibc 2.34
  # or later; other C libraries (musl) ignore the request.
  check_cxx_source_compiles([[
#include <stdio.h>
#if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
#error no __builtin_dynamic_object_size
#endif
#if defined(__GLIBC__) && (__GLIBC__ < 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 34))
#error glibc before 2.34
#endif
int main() { return 0; }]] TIME_ZONE_REPORT_FORTIFY_3)
  if(TIME_ZONE_REPORT_FORTIFY_3)
    set(fortify_level 3)
  else()
    set(fortify_level 2)
  endif()
  message(STATUS "Hardening: ${hardening_compile_options} -D_FORTIFY_SOURCE=${fortify_level} -z relro -z now")
  # glibc's checks need optimisation (and warn without it); -U first, where
  # a compiler defines its own level.
  set(optimised "$<NOT:$<CONFIG:Debug>>")
  list(APPEND hardening_compile_options
    "$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=${fortify_level}>")

  add_compile_options(${hardening_compile_options})
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endfunction()
