# A Qt test program that cannot open its display ends with a failure and
# leaves nothing in the temporary folder: the folder it made for the run's
# user files goes before Qt ends the process.
#   cmake -DPROGRAM=<Qt test program> -DWORK=<scratch folder> -P QtTestWithoutDisplayTest.cmake
if(NOT PROGRAM OR NOT WORK)
  message(FATAL_ERROR "PROGRAM and WORK must be given")
endif()
string(RANDOM LENGTH 8 tag)
set(tmp "${WORK}/without-display-${tag}")
file(REMOVE_RECURSE "${tmp}")
file(MAKE_DIRECTORY "${tmp}")
# A display number no server has.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=LUMIVANE_TEST_HOME --unset=CTEST_RESOURCE_GROUP_0_DISPLAY
          --unset=XDG_RUNTIME_DIR TMPDIR=${tmp} DISPLAY=:65000 QT_QPA_PLATFORM=xcb
          ${PROGRAM} --gtest_list_tests
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB left "${tmp}/*")
file(REMOVE_RECURSE "${tmp}")
if(result EQUAL 0)
  message(FATAL_ERROR "The program ran without a display:\n${out}${err}")
endif()
if(NOT err MATCHES "could not connect to display")
  message(FATAL_ERROR "The program did not end for want of its display (${result}):\n${err}")
endif()
if(left)
  message(FATAL_ERROR "Left in the temporary folder: ${left}")
endif()
message(STATUS "Ended with ${result}; nothing left in the temporary folder")
