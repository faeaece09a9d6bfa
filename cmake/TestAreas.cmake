cmake_minimum_required(VERSION 3.25)
# Run after the test executable links: lists its tests with their source files and writes one CTest entry per
# area (folder of tests/), each running the executable once with a filter for that area's tests.
# In: TEST_EXECUTABLE, AREAS (comma-separated), CTEST_FILE, RESULTS_DIR.
string(REPLACE "," ";" areas "${AREAS}")
set(listing "${CTEST_FILE}.list.xml")
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_output=xml:${listing}"
  OUTPUT_QUIET
  RESULT_VARIABLE listed)
if(NOT listed EQUAL 0 OR NOT EXISTS "${listing}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} could not list its tests (exit ${listed})")
endif()
file(STRINGS "${listing}" lines REGEX "<testsuite |<testcase ")

# The area of a test is the folder of tests/ its file lies in (the path may be absolute or relative).
function(area_of file out)
  string(REGEX MATCHALL "tests/[^/]+/" parts "${file}")
  set(found "")
  foreach(part IN LISTS parts)
    string(REGEX REPLACE "^tests/([^/]+)/$" "\\1" name "${part}")
    if(name IN_LIST areas)
      set(found ${name})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "<testsuite name=\"([^\"]*)\"")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_${suite} "")
    set(areas_${suite} "")
  elseif(line MATCHES "<testcase name=\"([^\"]*)\".* file=\"([^\"]*)\"")
    set(test "${CMAKE_MATCH_1}")
    area_of("${CMAKE_MATCH_2}" area)
    if(NOT area)
      message(FATAL_ERROR "${suite}.${test} lies outside every test area: ${CMAKE_MATCH_2}")
    endif()
    list(APPEND tests_${suite} "${area}|${test}")
    list(APPEND areas_${suite} ${area})
    list(REMOVE_DUPLICATES areas_${suite})
  endif()
endforeach()

# A suite wholly in one area is selected as Suite.*; one spread over areas, test by test.
foreach(area IN LISTS areas)
  set(filter_${area} "")
endforeach()
foreach(suite IN LISTS suites)
  list(LENGTH areas_${suite} spread)
  if(spread EQUAL 1)
    list(APPEND filter_${areas_${suite}} "${suite}.*")
  else()
    foreach(entry IN LISTS tests_${suite})
      string(REGEX MATCH "^[^|]*" area "${entry}")
      string(REGEX REPLACE "^[^|]*\\|" "" test "${entry}")
      list(APPEND filter_${area} "${suite}.${test}")
    endforeach()
  endif()
endforeach()

set(script "")
foreach(area IN LISTS areas)
  if(NOT filter_${area})
    continue()
  endif()
  list(JOIN filter_${area} ":" filter)
  string(APPEND script
    "add_test([=[${area}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${area}]=] PROPERTIES LABELS [=[${area}]=] TIMEOUT 900\n"
    "  ENVIRONMENT \"\${MOBRA_TEST_ENVIRONMENT};GTEST_OUTPUT=xml:${RESULTS_DIR}/${area}.xml\")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
