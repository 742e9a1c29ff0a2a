# Run after test_ui is built: asks it for its registered Qt Test classes and writes one
# ctest entry per class into OUT, which ctest includes.
execute_process(COMMAND ${EXE} -list OUTPUT_VARIABLE classes RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} -list failed: ${result}")
endif()
string(REGEX REPLACE "\n$" "" classes "${classes}")
string(REPLACE "\n" ";" classes "${classes}")
set(script "")
foreach(cls IN LISTS classes)
  string(APPEND script "add_test([=[ui.${cls}]=] [=[${EXE}]=] -class ${cls})\n")
  string(APPEND script "set_tests_properties([=[ui.${cls}]=] PROPERTIES LABELS ui ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
endforeach()
file(WRITE ${OUT} "${script}")
