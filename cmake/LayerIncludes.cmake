# A layer includes the headers of other layers as "<folder>/<header>", found
# through the include roots its library sees.  Three kinds of include pass
# by those roots, so they could reach any layer's header, a higher one too,
# and are refused:
#   - a path with a ".." step ("../scene/X.h", "./../scene/X.h",
#     "sub/../../scene/X.h"), resolved from the including file's own folder;
#   - an absolute path ("/home/me/lumivane/src/scene/X.h", "C:/src/X.h");
#   - a macro (#include SCENE_HEADER), whose path the check cannot see.
# A layer's files are those of its folder and of its subfolders that are no
# layer of their own (a src/view/detail would be read with src/view; the
# layer src/platform/qt is checked as a layer, not as part of src/platform).
#
# Used two ways:
#   include(LayerIncludes), lumivane_layer_files(...) and
#   lumivane_stray_includes(...) when the project is configured;
#   cmake -DDIR=<folder> [-DSKIP=<sub>|<sub>...] [-DSTAMP=<file>] -P LayerIncludes.cmake
#   when a layer's library is built: checks the *.h and *.cpp files of the
#   folder and of its subfolders but those named in SKIP (layers of their
#   own, relative to DIR) and, when they pass, touches STAMP.  A file that
#   fails ends the build with its name, line and include.

# Sets `out` to the *.h and *.cpp files of `dir` and its subfolders, less
# those under the subfolders named in the list `skip` (relative to `dir`).
function(lumivane_layer_files out dir skip)
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE files "${dir}/*.h" "${dir}/*.cpp")
  else()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*.cpp")
  endif()
  foreach(sub IN LISTS skip)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" quoted "${dir}/${sub}/")
    list(FILTER files EXCLUDE REGEX "^${quoted}")
  endforeach()
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Sets `out` to the include as it is shown in a refusal when the directive
# `line` (an "#include" line) is refused, and to the empty text otherwise.
function(_lumivane_refused_include out line)
  set(refused "")
  if(line MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]*(.*)$")
    set(rest "${CMAKE_MATCH_2}")
    if(rest MATCHES "^[\"<]([^\">]*)[\">]")
      string(REPLACE "@BS@" "/" path "${CMAKE_MATCH_1}")
      string(REPLACE "\\" "/" path "${path}")
      if(path MATCHES "(^|/)[ \t]*\\.\\.[ \t]*(/|$)" OR path MATCHES "^[ \t]*(/|[A-Za-z]:)")
        set(refused "#include \"${path}\"")
      endif()
    elseif(NOT rest STREQUAL "")
      string(REGEX MATCH "^[^ \t]+" macro "${rest}")
      set(refused "#include ${macro}")
    endif()
  endif()
  set(${out} "${refused}" PARENT_SCOPE)
endfunction()

# Sets `out` to one line "<file>:<line>: <include>" for each refused include
# of the given files.
function(lumivane_stray_includes out)
  set(include "^[ \t]*#[ \t]*include")
  set(found)
  foreach(file IN LISTS ARGN)
    # Most files have no such include: looked at closely only when one may.
    file(STRINGS ${file} candidates REGEX "${include}")
    set(suspect FALSE)
    foreach(candidate IN LISTS candidates)
      _lumivane_refused_include(refused "${candidate}")
      if(refused)
        set(suspect TRUE)
        break()
      endif()
    endforeach()
    if(NOT suspect)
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
        _lumivane_refused_include(refused "${line}")
        if(refused)
          list(APPEND found "${file}:${number}: ${refused}")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The message for what lumivane_stray_includes found.
function(lumivane_stray_includes_message out found)
  set(text "include headers of other layers as \"<folder>/<header>\", never by a path with \"..\", an absolute path or a macro:")
  foreach(hit IN LISTS found)
    string(APPEND text "\n  ${hit}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DIR OR NOT IS_DIRECTORY "${DIR}")
    message(FATAL_ERROR "LayerIncludes.cmake: DIR must name a folder (DIR=${DIR})")
  endif()
  string(REPLACE "|" ";" skip "${SKIP}")
  lumivane_layer_files(files "${DIR}" "${skip}")
  lumivane_stray_includes(found ${files})
  if(found)
    lumivane_stray_includes_message(text "${found}")
    message(FATAL_ERROR "${text}")
  endif()
  if(STAMP)
    file(TOUCH "${STAMP}")
  endif()
endif()
