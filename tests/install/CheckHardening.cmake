# The hardening a program is built with, read from the program itself with
# readelf: stack protector (__stack_chk_fail), fortified library calls (a
# *_chk symbol), full RELRO (a GNU_RELRO segment and immediate binding) and a
# position-independent executable.
#
# Included: check_hardening(PROGRAM FAILURES_VAR) appends what is missing.
# As a script: cmake -DPROGRAMS="a;b" -P CheckHardening.cmake

function(check_hardening program failures_var)
    find_program(readelf readelf)
    set(failures "${${failures_var}}")
    if(NOT readelf)
        string(APPEND failures "\n  readelf is not installed (Debian package binutils)")
        set(${failures_var} "${failures}" PARENT_SCOPE)
        return()
    endif()
    execute_process(COMMAND "${readelf}" --wide --dyn-syms "${program}"
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE rc1)
    execute_process(COMMAND "${readelf}" --wide --dynamic "${program}"
                    OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc2)
    execute_process(COMMAND "${readelf}" --wide --program-headers --file-header "${program}"
                    OUTPUT_VARIABLE headers RESULT_VARIABLE rc3)
    if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT rc3 EQUAL 0)
        string(APPEND failures "\n  ${program}: readelf failed")
    else()
        if(NOT symbols MATCHES "__stack_chk_fail")
            string(APPEND failures "\n  ${program}: no stack protector (__stack_chk_fail)")
        endif()
        if(NOT symbols MATCHES "__[a-z0-9_]+_chk[@ \n]")
            string(APPEND failures "\n  ${program}: no fortified library call (*_chk)")
        endif()
        if(NOT headers MATCHES "GNU_RELRO")
            string(APPEND failures "\n  ${program}: no RELRO segment")
        endif()
        if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
            string(APPEND failures "\n  ${program}: no immediate binding (BIND_NOW)")
        endif()
        if(NOT headers MATCHES "Type:[ ]+DYN")
            string(APPEND failures "\n  ${program}: not position-independent")
        endif()
    endif()
    set(${failures_var} "${failures}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT DEFINED PROGRAMS)
        message(FATAL_ERROR "PROGRAMS is not given")
    endif()
    set(failures "")
    foreach(program ${PROGRAMS})
        check_hardening("${program}" failures)
    endforeach()
    if(failures)
        message(FATAL_ERROR "Hardening missing:${failures}")
    endif()
    message(STATUS "Hardened: ${PROGRAMS}")
endif()
