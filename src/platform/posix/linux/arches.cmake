# arches.cmake - talmo for each Linux architecture that Debian names and the
# release ships a .deb for. The main build's talmo is the machine's own
# architecture; each other one is a build of its own (linux/CMakeLists.txt)
# with Debian's cross compiler and Debian's musl-dev for it, configured and
# run by this build, as TALMO.EXE's is. The root build includes this file
# after the POSIX folder. It sets TALMO_LINUX_ARCHES, the architectures
# built, the machine's first, and for each <arch> of them
#   TALMO_LINUX_<arch>_TARGET   the target that builds its talmo
#   TALMO_LINUX_<arch>_PROGRAM  its talmo, with its symbols
#   TALMO_LINUX_<arch>_STRIP    the strip that takes them off
#   TALMO_LINUX_<arch>_RUNNER   what runs it here: nothing for the
#                               machine's own, else qemu-user's program
#                               (Debian's qemu-user; no binfmt needed)
# The tests run each other architecture's talmo under its runner
# (tests/qemu) and the dist target makes a .deb for each (release/).

# <Debian architecture> <GNU triple of its cross compiler> <the folder of
# its musl-dev, /usr/lib/<folder>> <its qemu-user program>
set(arches
  "amd64 x86_64-linux-gnu x86_64-linux-musl qemu-x86_64"
  "i386 i686-linux-gnu i386-linux-musl qemu-i386"
  "arm64 aarch64-linux-gnu aarch64-linux-musl qemu-aarch64"
  "armhf arm-linux-gnueabihf arm-linux-musleabihf qemu-arm")

set(TALMO_LINUX_ARCHES)
find_program(TALMO_DPKG dpkg)
if(NOT TALMO_DPKG)
  message(STATUS "talmo for Debian's other architectures: skipped, no dpkg")
  return()
endif()
execute_process(COMMAND ${TALMO_DPKG} --print-architecture
                OUTPUT_VARIABLE machine OUTPUT_STRIP_TRAILING_WHITESPACE)
set(TALMO_LINUX_ARCHES ${machine})
set(TALMO_LINUX_${machine}_TARGET talmo)
set(TALMO_LINUX_${machine}_PROGRAM ${PROJECT_BINARY_DIR}/talmo)
set(TALMO_LINUX_${machine}_STRIP ${CMAKE_STRIP})
set(TALMO_LINUX_${machine}_RUNNER)
# The sanitizer build's talmo is no release: it builds no other.
if(TALMO_SANITIZE)
  return()
endif()

include(ExternalProject)
# Every architecture's talmo: cmake --build build --target talmo_linux.
add_custom_target(talmo_linux DEPENDS talmo)
foreach(row ${arches})
  string(REPLACE " " ";" row ${row})
  list(GET row 0 arch)
  list(GET row 1 gnu)
  list(GET row 2 musl)
  list(GET row 3 qemu)
  if(arch STREQUAL machine)
    continue()
  endif()
  string(REPLACE "_" "-" package g++-${gnu})
  find_program(TALMO_LINUX_${arch}_CXX ${gnu}-g++)
  find_program(TALMO_LINUX_${arch}_STRIP ${gnu}-strip)
  if(NOT TALMO_LINUX_${arch}_CXX OR NOT TALMO_LINUX_${arch}_STRIP OR
     NOT EXISTS /usr/lib/${musl}/libc.a)
    message(STATUS "talmo for ${arch}: skipped, it needs ${gnu}-g++ "
                   "(Debian's ${package}) and musl-dev:${arch}")
    continue()
  endif()
  set(folder ${PROJECT_BINARY_DIR}/linux-${arch})
  ExternalProject_Add(talmo_${arch}
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${folder}
    CMAKE_ARGS
      -DCMAKE_SYSTEM_NAME=Linux
      -DCMAKE_CXX_COMPILER=${TALMO_LINUX_${arch}_CXX}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DTALMO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DTALMO_VERSION=${PROJECT_VERSION}
      -DTALMO_MUSL_TRIPLE=${musl}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${folder}/talmo)
  add_dependencies(talmo_linux talmo_${arch})
  list(APPEND TALMO_LINUX_ARCHES ${arch})
  set(TALMO_LINUX_${arch}_TARGET talmo_${arch})
  set(TALMO_LINUX_${arch}_PROGRAM ${folder}/talmo)
  find_program(TALMO_LINUX_${arch}_RUNNER ${qemu})
  if(TALMO_LINUX_${arch}_RUNNER)
    message(STATUS "talmo for ${arch}: ${gnu}-g++ and musl-dev:${arch}, "
                   "run by ${TALMO_LINUX_${arch}_RUNNER}")
  else()
    message(STATUS "talmo for ${arch}: its tests skipped, no ${qemu} "
                   "(Debian's qemu-user)")
  endif()
endforeach()
