# A layer includes the headers of other layers as "<folder>/<header>", found
# through the include roots its library sees.  A path with a ".." step
# ("../scene/X.h", "./../scene/X.h", "sub/../../scene/X.h") is resolved from
# the including file's own folder and so passes by those roots: it reaches
# any layer's header, a higher one too.  Such includes are refused.
#
# Used two ways:
#   include(LayerIncludes) and lumivane_relative_includes(...) when the
#   project is configured;
#   cmake -DDIR=<folder> [-DSTAMP=<file>] -P LayerIncludes.cmake
#   when a layer's library is built: checks the folder's *.h and *.cpp files
#   (not its subfolders) and, when they pass, touches STAMP.  A file that
#   fails ends the build with its name, line and include.

# Sets `out` to one line "<file>:<line>: <include>" for each include of the
# given files whose path has a ".." step.
function(lumivane_relative_includes out)
  set(include "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
  set(up "(^|/)[ \t]*\\.\\.[ \t]*(/|$)")
  set(found)
  foreach(file IN LISTS ARGN)
    # Most files have no such include: looked at closely only when one may.
    file(STRINGS ${file} candidates REGEX "${include}")
    if(NOT candidates MATCHES "\\.\\.")
      continue()
    endif()
    # One list entry per line, with what a list would take apart kept aside.
    file(READ ${file} text)
    string(REPLACE "\\" "@BS@" text "${text}")
    string(REPLACE ";" "@SC@" text "${text}")
    string(REPLACE "[" "@LB@" text "${text}")
    string(REPLACE "]" "@RB@" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "${include}")
        string(REPLACE "@BS@" "/" path "${CMAKE_MATCH_1}")
        if(path MATCHES "${up}")
          list(APPEND found "${file}:${number}: #include \"${path}\"")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The message for what lumivane_relative_includes found.
function(lumivane_relative_includes_message out found)
  set(text "include headers of other layers as \"<folder>/<header>\", never by a path with \"..\":")
  foreach(hit IN LISTS found)
    string(APPEND text "\n  ${hit}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DIR OR NOT IS_DIRECTORY "${DIR}")
    message(FATAL_ERROR "LayerIncludes.cmake: DIR must name a folder (DIR=${DIR})")
  endif()
  file(GLOB files "${DIR}/*.h" "${DIR}/*.cpp")
  list(SORT files)
  lumivane_relative_includes(found ${files})
  if(found)
    lumivane_relative_includes_message(text "${found}")
    message(FATAL_ERROR "${text}")
  endif()
  if(STAMP)
    file(TOUCH "${STAMP}")
  endif()
endif()
