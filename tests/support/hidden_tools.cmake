cmake_minimum_required(VERSION 3.20)
# The tool tests run by CTest as on a bare machine: DIR/all hides every tool
# (PNGEN_TEST_HIDE=all), DIR/all_but_python every tool but the Python
# interpreter. The run must pass, and every test must be skipped with a line
# that names what is missing, except, where Python is not hidden, those that
# need nothing else.
#   cmake -DCTEST=ctest -DDIR=... -P hidden_tools.cmake
set(python_alone readme_commands)
foreach(run all all_but_python)
  execute_process(COMMAND ${CTEST} --test-dir ${DIR}/${run} --output-on-failure -j 4
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("---- ${run}\n${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${run}: the run failed (status ${rc})")
  endif()
  file(READ ${DIR}/${run}/Testing/Temporary/LastTest.log log)
  string(REGEX MATCHALL "Test #[0-9]+: [^ ]+ [.]+[^\n]*" results "${out}")
  if(NOT results)
    message(FATAL_ERROR "${run}: no tests ran")
  endif()
  foreach(result IN LISTS results)
    string(REGEX REPLACE "Test #[0-9]+: ([^ ]+) .*" "\\1" name "${result}")
    if(run STREQUAL all_but_python AND name IN_LIST python_alone)
      continue()
    endif()
    if(NOT result MATCHES "Skipped")
      message(FATAL_ERROR "${run}: ${name} was not skipped: ${result}")
    endif()
    # The log holds each test's output after its command line.
    string(FIND "${log}" "Testing: ${name}\n" at)
    string(SUBSTRING "${log}" ${at} -1 rest)
    string(FIND "${rest}" "<end of output>" end)
    string(SUBSTRING "${rest}" 0 ${end} output)
    if(NOT output MATCHES "\nskipped: no [^\n]+")
      message(FATAL_ERROR "${run}: ${name} names nothing missing:\n${output}")
    endif()
  endforeach()
endforeach()
message("every tool test skipped, naming what is missing")
