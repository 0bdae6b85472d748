# core.cmake - the core: its sources and the flags every host build of it
# uses. The root build includes it, and so do the builds of its own that it
# starts (TALMO.EXE's); the folders the root adds (the DOS build, the fuzz
# targets) and the sanitizer build read the same variables. Paths are
# absolute, so that any build can use the list as it stands.

get_filename_component(talmo_src ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)
set(TALMO_CORE_SOURCES)
foreach(source
    text/text.cc
    text/number.cc
    text/words.cc
    text/console.cc
    text/stop.cc
    text/textfile.cc
    mailer/mailer.cc
    mailer/bbs_command.cc
    batch/launch_batch.cc
    main/help.cc
    main/talmo.cc)
  list(APPEND TALMO_CORE_SOURCES ${talmo_src}/${source})
endforeach()
# The folder the core's includes are relative to.
set(TALMO_CORE_INCLUDE ${talmo_src})

set(TALMO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wsign-conversion -Werror)
# The core runs freestanding: no exceptions, no RTTI, no unwind tables.
set(TALMO_CORE_FLAGS -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables)
# Each function and object in a section of its own, so that the link of the
# program can drop what it does not use.
list(APPEND TALMO_CORE_FLAGS -ffunction-sections -fdata-sections)

# The release version is the root project's version (the Windows build is
# given it as TALMO_VERSION): the core's help and version texts take it from
# TALMO_VERSION_FLAG (main/help.cc), and no source spells it again. The
# version in the launch batch's banner (batch/launch_batch.cc) is a fixed
# text of the batch, which a new release leaves as it stands.
if(NOT TALMO_VERSION)
  set(TALMO_VERSION ${PROJECT_VERSION})
endif()
if(NOT TALMO_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$")
  message(FATAL_ERROR "core: '${TALMO_VERSION}' is no release version")
endif()
set(TALMO_VERSION_FLAG -DTALMO_VERSION=${TALMO_VERSION})
list(APPEND TALMO_CORE_FLAGS ${TALMO_VERSION_FLAG})
