# Optional parts of the build. Each is built when what it needs is found and
# otherwise left out with one configure line naming the Debian packages to
# install; with DCTERM_REQUIRE_ALL a missing one fails the configure instead.
#
#   dcterm_component(NAME "what it is"
#     [IF OPTION]                        only asked for when OPTION is ON
#     [PACKAGES FindName debian-package ...]    find_package(FindName)
#     [PROGRAMS program debian-package ...]     find_program, kept in PROGRAM_EXECUTABLE
#     [CHECKS variable debian-package ...])     a test the caller made beforehand
#
# Sets DCTERM_WITH_NAME to ON or OFF in the caller's scope.
option(DCTERM_REQUIRE_ALL "fail the configure when an optional component cannot be built" OFF)

function(dcterm_component name summary)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "IF" "PACKAGES;PROGRAMS;CHECKS")
  set(result DCTERM_WITH_${name})
  if(arg_IF AND NOT ${arg_IF})
    set(${result} OFF PARENT_SCOPE)
    return()
  endif()
  set(missing)
  while(arg_PACKAGES)
    list(POP_FRONT arg_PACKAGES package debian)
    find_package(${package} QUIET)
    if(NOT ${package}_FOUND)
      list(APPEND missing ${debian})
    endif()
  endwhile()
  while(arg_PROGRAMS)
    list(POP_FRONT arg_PROGRAMS program debian)
    string(TOUPPER ${program}_EXECUTABLE variable)
    find_program(${variable} ${program})
    if(NOT ${variable})
      list(APPEND missing ${debian})
    endif()
  endwhile()
  while(arg_CHECKS)
    list(POP_FRONT arg_CHECKS check debian)
    if(NOT ${check})
      list(APPEND missing ${debian})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES missing)
  if(NOT missing)
    set(${result} ON PARENT_SCOPE)
    return()
  endif()
  list(JOIN missing " " packages)
  if(DCTERM_REQUIRE_ALL)
    message(SEND_ERROR "dcterm: ${summary} cannot be built (DCTERM_REQUIRE_ALL): install ${packages}")
  else()
    message(NOTICE "-- dcterm: ${summary} left out: install ${packages} to build it")
  endif()
  set(${result} OFF PARENT_SCOPE)
endfunction()
