# with_epoch.cmake - runs one command of the dist target with
# SOURCE_DATE_EPOCH set to the time of the commit being built (or kept as
# the caller set it), so every archive's time stamps come from the commit:
#   cmake -DSOURCE_DIR=<repository> -P with_epoch.cmake -- <command> <args>...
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
execute_process(COMMAND ${command} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dist: ${command} failed (${failed})")
endif()
