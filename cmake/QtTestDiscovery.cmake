# velk_discover_qtests(TARGET): one ctest entry per test function of a QtTest
# executable, named TARGET.function, so that each can be run on its own
# (ctest -R) and is reported on its own. As gtest_discover_tests does, the
# functions are listed after each build (TARGET -functions) into a file that
# ctest includes; a function's data rows all run in its one entry. LABELS
# gives each entry those labels (threads: run again under ThreadSanitizer).
#
# Run with -P, this file is that listing step itself.

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${TEST_EXECUTABLE}" -functions
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -functions failed (${status}):\n${errors}")
  endif()
  set(tests "")
  set(labels "")
  if(TEST_LABELS)
    set(labels " LABELS [=[${TEST_LABELS}]=]")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
      set(function "${CMAKE_MATCH_1}")
      string(APPEND tests
        "add_test([=[${TEST_PREFIX}.${function}]=] [=[${TEST_EXECUTABLE}]=] [=[${function}]=])\n"
        "set_tests_properties([=[${TEST_PREFIX}.${function}]=] PROPERTIES"
        " WORKING_DIRECTORY [=[${TEST_WORKING_DIR}]=] TIMEOUT ${TEST_TIMEOUT}${labels})\n")
    endif()
  endforeach()
  if(tests STREQUAL "")
    message(FATAL_ERROR "${TEST_EXECUTABLE} -functions listed no test function")
  endif()
  file(WRITE "${CTEST_FILE}" "${tests}")
  return()
endif()

set(_velk_qtest_discovery "${CMAKE_CURRENT_LIST_FILE}")

function(velk_discover_qtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;LABELS" "")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_functions.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "TEST_PREFIX=${target}"
      -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      -D "TEST_TIMEOUT=${arg_TIMEOUT}"
      -D "TEST_LABELS=${arg_LABELS}"
      -D "CTEST_FILE=${ctest_file}"
      -P "${_velk_qtest_discovery}"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_file}")
endfunction()
