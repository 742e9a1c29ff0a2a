# Run after test_ui is built: asks it for its registered Qt Test classes and writes one
# ctest entry per class into OUT, which ctest includes. A line of the list is a class
# name, then the variables its run sets (NAME=VALUE ...).
execute_process(COMMAND ${EXE} -list OUTPUT_VARIABLE lines RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} -list failed: ${result}")
endif()
string(REGEX REPLACE "\n$" "" lines "${lines}")
string(REPLACE "\n" ";" lines "${lines}")
set(script "")
foreach(line IN LISTS lines)
  separate_arguments(words UNIX_COMMAND "${line}")
  list(POP_FRONT words cls)
  list(PREPEND words QT_QPA_PLATFORM=offscreen)
  string(APPEND script "add_test([=[ui.${cls}]=] [=[${EXE}]=] -class ${cls})\n")
  string(APPEND script "set_tests_properties([=[ui.${cls}]=] PROPERTIES LABELS ui ENVIRONMENT [=[${words}]=])\n")
endforeach()
file(WRITE ${OUT} "${script}")
