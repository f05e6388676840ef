# Run after a GoogleTest program is linked (cmake -P): lists its suites and
# writes the CTest file that adds one test per suite (BrisvaneTestSuites.cmake).
# In: PROGRAM, NAME, OUTPUT, LABELS (","-separated), FIXTURES (","-separated),
# ENVIRONMENT ("|"-separated VAR=value), TIMEOUT, RESOURCE_LOCKS (","-separated).

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE "," ";" labels "${LABELS}")
string(REPLACE "," ";" fixtures "${FIXTURES}")
string(REPLACE "," ";" locks "${RESOURCE_LOCKS}")
string(REPLACE "|" ";" environment "QT_QPA_PLATFORM=offscreen|${ENVIRONMENT}")
list(FILTER environment EXCLUDE REGEX "^$")

# A suite line is "Name." (a parameterised one "Prefix/Name."), optionally
# followed by "  # TypeParam = ..."; case lines are indented.
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "(^|/)DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(content "# Written by brisvane_list_suites.cmake after ${NAME} was linked.\n")
if(NOT suites)
  string(APPEND content "add_test(\"${NAME}_HAS_NO_TESTS\" \"${NAME}_HAS_NO_TESTS\")\n")
endif()
foreach(suite IN LISTS suites)
  set(test "${NAME}/${suite}")
  string(APPEND content
    "add_test(\"${test}\" \"${PROGRAM}\" \"--gtest_filter=${suite}.*\" \"--gtest_color=no\")\n"
    "set_tests_properties(\"${test}\" PROPERTIES TIMEOUT ${TIMEOUT}"
    " LABELS \"${labels}\" ENVIRONMENT \"${environment}\"")
  if(fixtures)
    string(APPEND content " FIXTURES_REQUIRED \"${fixtures}\"")
  endif()
  if(locks)
    string(APPEND content " RESOURCE_LOCK \"${locks}\"")
  endif()
  string(APPEND content ")\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${content}")
# Only a changed list touches the file CTest reads.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
