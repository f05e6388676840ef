# GoogleTest programs as CTest tests, one test per test suite.
#
# A suite runs in one process: its cases share the program's start-up (Qt,
# the offscreen platform) and its SetUpTestSuite (a database server, say),
# while the suites of all programs still run in parallel. The test main gives
# every case a fresh private home, as a process of its own had.
#
# The suites are listed once after each link (the program's
# --gtest_list_tests) into a file CTest includes, so a new suite needs no
# edit here. Each test is named <program>/<suite> and carries the program's
# labels.

set(BRISVANE_SUITE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/brisvane_list_suites.cmake")

# brisvane_add_test_suites(<target> LABELS <label>... [FIXTURES <fixture>...]
#                          [ENVIRONMENT <VAR=value>...] [TIMEOUT <s>]
#                          [RESOURCE_LOCKS <lock>...])
# A resource lock keeps the tests that share it from running at the same time.
function(brisvane_add_test_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;FIXTURES;ENVIRONMENT;RESOURCE_LOCKS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  # Lists separated by ";" cannot pass through the command line unquoted.
  string(REPLACE ";" "," labels "${ARG_LABELS}")
  string(REPLACE ";" "," fixtures "${ARG_FIXTURES}")
  string(REPLACE ";" "," locks "${ARG_RESOURCE_LOCKS}")
  string(REPLACE ";" "|" environment "${ARG_ENVIRONMENT}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      "-DPROGRAM=$<TARGET_FILE:${target}>" "-DNAME=${target}" "-DOUTPUT=${list_file}"
      "-DLABELS=${labels}" "-DFIXTURES=${fixtures}" "-DENVIRONMENT=${environment}" "-DRESOURCE_LOCKS=${locks}"
      "-DTIMEOUT=${ARG_TIMEOUT}"
      -P "${BRISVANE_SUITE_SCRIPT}"
    BYPRODUCTS "${list_file}"
    VERBATIM)
  # Before the program is built, CTest shows it as one failing test rather
  # than silently running nothing of it.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
