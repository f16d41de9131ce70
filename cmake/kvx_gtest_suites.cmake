# Run by ctest (never by the configure): lists the test cases of one
# GoogleTest program and writes a ctest file with one test per test suite,
# named "<program>.<suite>", that runs the suite's cases in one process.
#
# One process per suite instead of one per case: starting a program that
# loads the simulated CAD programs, Qt and the geometry kernel costs more
# than most of its cases (about 0.85 CPU-seconds under the sanitizers), and
# the cases of a suite share their fixture's set-up anyway. A case on its
# own still runs with `<program> --gtest_filter=<Suite>.<Case>`.
#
# Input variables: KVX_EXE, KVX_PROGRAM, KVX_OUT, KVX_WORKDIR, KVX_LABEL,
# KVX_SERIAL, KVX_SOURCE_DIR.

execute_process(
  COMMAND "${KVX_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${KVX_WORKDIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Cannot list the tests of ${KVX_EXE} (${result}):\n${output}")
endif()

string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(script "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end in "." (a typed or
  # parameterised suite adds "  # TypeParam = ..."); case lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${KVX_PROGRAM}.${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${KVX_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES"
      " WORKING_DIRECTORY [==[${KVX_WORKDIR}]==]"
      " LABELS [==[${KVX_LABEL}]==] TIMEOUT 600 RUN_SERIAL ${KVX_SERIAL}"
      " ENVIRONMENT [==[KVX_SOURCE_DIR=${KVX_SOURCE_DIR}]==]"
      " ENVIRONMENT_MODIFICATION [==[QT_QPA_PLATFORM=set:offscreen]==]"
      " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
  endif()
endforeach()
file(WRITE "${KVX_OUT}" "${script}")
