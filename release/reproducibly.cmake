# reproducibly.cmake - runs one command of the dist target so that what it
# writes depends on the commit alone: SOURCE_DATE_EPOCH is the time of the
# commit being built (or kept as the caller set it), for every time stamp,
# and the umask is 022, for the modes of the files the packer makes itself:
#   cmake -DSOURCE_DIR=<repository> -P reproducibly.cmake -- <command> <args>...
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR epoch STREQUAL "")
    message(FATAL_ERROR "dist: not a git checkout; set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

# The command is every argument after "--".
set(command)
math(EXPR last "${CMAKE_ARGC} - 1")
set(take OFF)
foreach(i RANGE ${last})
  if(take)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(take ON)
  endif()
endforeach()
execute_process(COMMAND sh -c "umask 022 && exec \"$@\"" sh ${command}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dist: ${command} failed (${failed})")
endif()
