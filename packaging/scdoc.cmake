# Turns one scdoc source into a roff manual page: cmake -DSCDOC=... -DIN=... -DOUT=... -P scdoc.cmake
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUT}")
    message(FATAL_ERROR "scdoc failed on ${IN}: ${status}")
endif()
