# musl.cmake - finds musl, the small C library the released talmo is linked
# against statically, and checks that this compiler can build a program
# with it: its headers in place of the system's, its start file and libc.a
# with no C++ library. TALMO_MUSL_TRIPLE names the folders of Debian's
# musl-dev (/usr/lib/<triple>) when the compiler's machine does not:
# i386-linux-musl for i686, arm-linux-musleabihf for armhf. Sets
# TALMO_MUSL_FOUND, TALMO_MUSL_INCLUDE, TALMO_MUSL_CRT1 and TALMO_MUSL_LIBS:
# libc.a, the compiler's own runtime (libgcc: the 64-bit division of i386,
# every division of armhf), and libc.a again, for what that runtime calls
# (raise, on a division by zero).

set(TALMO_MUSL_FOUND FALSE)
set(triple ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
if(TALMO_MUSL_TRIPLE)
  set(triple ${TALMO_MUSL_TRIPLE})
endif()
# Debian's musl-dev, then musl's own default prefix.
find_path(TALMO_MUSL_INCLUDE unistd.h NO_DEFAULT_PATH
  PATHS /usr/include/${triple} /usr/local/musl/include /usr/lib/musl/include)
find_file(TALMO_MUSL_LIBC libc.a NO_DEFAULT_PATH
  PATHS /usr/lib/${triple} /usr/local/musl/lib /usr/lib/musl/lib)
if(TALMO_MUSL_LIBC)
  get_filename_component(lib_dir ${TALMO_MUSL_LIBC} DIRECTORY)
  find_file(TALMO_MUSL_CRT1 crt1.o NO_DEFAULT_PATH PATHS ${lib_dir})
endif()

if(TALMO_MUSL_INCLUDE AND TALMO_MUSL_LIBC AND TALMO_MUSL_CRT1)
  include(CheckCXXSourceCompiles)
  # With the core's flags, as the program is built: on armhf, code with
  # exceptions would need the C++ library's unwinder.
  list(JOIN TALMO_CORE_FLAGS " " core_flags)
  set(CMAKE_REQUIRED_FLAGS
      "-nostdinc -isystem ${TALMO_MUSL_INCLUDE} ${core_flags}")
  set(CMAKE_REQUIRED_LINK_OPTIONS -static -nostdlib ${TALMO_MUSL_CRT1})
  set(TALMO_MUSL_LIBS ${TALMO_MUSL_LIBC} gcc ${TALMO_MUSL_LIBC})
  set(CMAKE_REQUIRED_LIBRARIES ${TALMO_MUSL_LIBS})
  check_cxx_source_compiles("
    #include <poll.h>
    #include <unistd.h>
    int main() { return poll(nullptr, 0, 0) + static_cast<int>(getpid()); }"
    TALMO_MUSL_LINKS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_LIBRARIES)
  set(TALMO_MUSL_FOUND ${TALMO_MUSL_LINKS})
endif()
