# The check of a layer's includes (cmake/LayerIncludes.cmake), run as the
# build runs it, on small folders written here: a path with a ".." step
# anywhere is refused with its file and line, and no stamp is left; the
# includes a layer may use pass and leave the stamp.
#   cmake -DCHECKER=<LayerIncludes.cmake> -DWORK=<scratch folder> -P LayerIncludesTest.cmake
if(NOT CHECKER OR NOT WORK)
  message(FATAL_ERROR "CHECKER and WORK must be given")
endif()
string(RANDOM LENGTH 8 tag)
set(root "${WORK}/layer-includes-${tag}")
file(REMOVE_RECURSE "${root}")

# Writes `text` as <root>/<case>/view/<file>, runs the check on that folder
# and compares: `expect` is "accepted" or the line the refusal must name.
function(check_case case file text expect)
  set(dir "${root}/${case}/view")
  set(stamp "${root}/${case}/stamp")
  file(WRITE "${dir}/${file}" "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DSTAMP=${stamp} -P ${CHECKER}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problem "")
  if(expect STREQUAL "accepted")
    if(NOT rc EQUAL 0)
      set(problem "refused:\n${err}")
    elseif(NOT EXISTS "${stamp}")
      set(problem "accepted but no stamp written")
    endif()
  else()
    string(REPLACE "\n" " " flat "${err}")
    string(REGEX REPLACE "[ \t]+" " " flat "${flat}")
    if(rc EQUAL 0)
      set(problem "accepted")
    elseif(NOT flat MATCHES "view/${file}:${expect}: #include")
      set(problem "refused without naming ${file}:${expect}:\n${err}")
    elseif(EXISTS "${stamp}")
      set(problem "refused but the stamp was written")
    endif()
  endif()
  if(problem)
    message(SEND_ERROR "${case}: ${problem}")
  else()
    message(STATUS "${case}: ${expect}")
  endif()
endfunction()

check_case(dot-then-up Range.cpp
  "#include \"view/Range.h\"\n#include \"./../scene/X.h\"\n" 2)
check_case(up Range.h
  "#pragma once\n#include \"../scene/X.h\"\n" 2)
check_case(up-in-the-middle Range.cpp
  "#include \"view/sub/../../scene/X.h\"\n" 1)
check_case(angle-brackets-and-blanks Range.cpp
  "int a[2]; // [ ; \\\n\n  #  include <../scene/X.h>\n" 3)
check_case(same-layer Range.cpp
  "#include \"view/Range.h\"\n#include \"Range.h\"\n#include \"scene/ModelOpenGL.h\"\n#include \"view/two..dots.h\"\n#include <vector>\n// see ../scene\n" accepted)

file(REMOVE_RECURSE "${root}")
