# Checks the manual pages and the bash completion against the program: the
# pages format without a single warning, and every option and exit code that
# "sealpost-cli --help" names is in the manual page, and every option in the
# completion.
#
# cmake -DCLI=... -DMAN_DIR=... -DCOMPLETION=... -P CheckManualPages.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var CLI MAN_DIR COMPLETION)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not given")
    endif()
endforeach()

find_program(GROFF groff)
if(NOT GROFF)
    message("SEALPOST-SKIP: groff is not installed (Debian package groff-base)")
    return()
endif()

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

# Every warning groff knows of (-ww), formatted and thrown away (-z).
foreach(page sealpost.1 sealpost-cli.1)
    execute_process(COMMAND "${GROFF}" -ww -man -z -t "${MAN_DIR}/${page}"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
        fail("groff -ww on ${page}: exit ${rc}: ${err}")
    endif()
endforeach()

execute_process(COMMAND "${CLI}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE usage
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sealpost-cli --help: exit ${rc}: ${err}")
endif()
file(READ "${MAN_DIR}/sealpost-cli.1" page)
file(READ "${COMPLETION}" completion)

# Options as the usage writes them: "--out", "-o". Brackets and semicolons
# would split or join CMake list items: they become spaces first.
string(REGEX REPLACE "[][|,;]" " " words "${usage}")
string(REGEX MATCHALL "(^|[ \n])--?[A-Za-z][a-z-]*" options "${words}")
list(TRANSFORM options STRIP)
list(REMOVE_DUPLICATES options)
list(LENGTH options count)
if(count LESS 16)
    fail("only ${count} options found in the usage: ${options}")
endif()
foreach(option ${options})
    string(REPLACE "-" "\\-" escaped "${option}")
    string(FIND "${page}" "${escaped}" at)
    if(at EQUAL -1)
        fail("sealpost-cli.1 does not mention ${option}")
    endif()
    if(option MATCHES "^--" AND NOT option MATCHES "^--(help|version)$")
        string(FIND "${completion}" " ${option}" at)
        if(at EQUAL -1)
            fail("the completion does not offer ${option}")
        endif()
    endif()
endforeach()

# Exit codes: "Exit codes: 0 done; 1 ...; 130 ..." in the usage, each a
# paragraph of its own under EXIT STATUS.
string(REGEX MATCH "Exit codes:.*" codes_text "${words}")
string(REGEX MATCHALL "[: ] +[0-9]+ [a-z]" codes "${codes_text}")
list(TRANSFORM codes REPLACE "[^0-9]" "")
if(NOT codes STREQUAL "0;1;2;3;4;5;6;130")
    fail("exit codes in the usage: '${codes}'")
endif()
string(FIND "${page}" ".SH EXIT STATUS" status_at)
string(SUBSTRING "${page}" ${status_at} -1 status)
foreach(code ${codes})
    string(FIND "${status}" ".TP\n.B ${code}\n" at)
    if(at EQUAL -1)
        fail("sealpost-cli.1 does not explain exit code ${code}")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "Manual pages and completion:${failures}")
endif()
