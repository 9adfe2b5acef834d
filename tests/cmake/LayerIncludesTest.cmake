# The check of a layer's includes (cmake/LayerIncludes.cmake), run as the
# build runs it, on small folders written here: a path with a ".." step
# anywhere, an absolute path and a macro are refused with their file and
# line, in the layer's folder and in its subfolders that are no layer of
# their own, and no stamp is left; the includes a layer may use pass and
# leave the stamp, and so does a subfolder that is a layer of its own.
#   cmake -DCHECKER=<LayerIncludes.cmake> -DWORK=<scratch folder> -P LayerIncludesTest.cmake
if(NOT CHECKER OR NOT WORK)
  message(FATAL_ERROR "CHECKER and WORK must be given")
endif()
string(RANDOM LENGTH 8 tag)
set(root "${WORK}/layer-includes-${tag}")
file(REMOVE_RECURSE "${root}")

# Writes `text` as <root>/<case>/view/<file> (<file> may name a subfolder),
# runs the check on the view folder with the subfolders `skip` ("a|b") taken
# for layers of their own, and compares: `expect` is "accepted" or the line
# the refusal must name.
function(check_case case file text expect)
  set(skip "${ARGN}")
  set(dir "${root}/${case}/view")
  set(stamp "${root}/${case}/stamp")
  file(WRITE "${dir}/${file}" "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DSKIP=${skip} -DSTAMP=${stamp} -P ${CHECKER}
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
check_case(absolute-path Range.cpp
  "#include <vector>\n#include \"/home/me/lumivane/src/scene/X.h\"\n" 2)
check_case(absolute-path-in-angle-brackets Range.h
  "#pragma once\n\n#include </src/scene/X.h>\n" 3)
check_case(drive-letter Range.cpp
  "#include \"C:\\src\\scene\\X.h\"\n" 1)
check_case(macro Range.cpp
  "#define SCENE_HEADER \"scene/X.h\"\n#include SCENE_HEADER // the scene\n" 2)
check_case(macro-after-include-next Range.h
  "#pragma once\n# include_next  HEADER(X)\n" 2)
check_case(subfolder-of-the-layer detail/Helper.h
  "#pragma once\n#include \"../../scene/X.h\"\n" 2)
check_case(deeper-subfolder detail/more/Helper.h
  "#pragma once\n#include HELPER\n" 2)
check_case(subfolder-that-is-a-layer qt/Sheet.h
  "#pragma once\n#include \"../../scene/X.h\"\n" accepted qt)
check_case(same-layer Range.cpp
  "#include \"view/Range.h\"\n#include \"Range.h\"\n#include \"scene/ModelOpenGL.h\"\n#include \"view/two..dots.h\"\n#include <vector>\n#include_next <limits.h>\n// see ../scene\n// #include \"/abs.h\" is not read in a comment line\n" accepted)

file(REMOVE_RECURSE "${root}")
