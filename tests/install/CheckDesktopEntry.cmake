# Checks the menu entry: it starts the installed program by the name it is
# installed under with the file it is offered for (a received attachment, as
# a zip file or a text), shows the installed icon, has its German texts, and
# desktop-file-validate finds no error or warning in it.
#
# cmake -DENTRY=.../sealpost.desktop -P CheckDesktopEntry.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ENTRY)
    message(FATAL_ERROR "ENTRY is not given")
endif()

file(STRINGS "${ENTRY}" lines ENCODING UTF-8)
set(failures "")
foreach(want "[Desktop Entry]" "Type=Application" "Exec=sealpost %f" "Icon=sealpost"
             "Terminal=false" "MimeType=application/zip;text/plain;")
    list(FIND lines "${want}" at)
    if(at EQUAL -1)
        string(APPEND failures "\n  no line '${want}'")
    endif()
endforeach()
foreach(key Name Comment)
    set(hit FALSE)
    foreach(line ${lines})
        if(line MATCHES "^${key}\\[de\\]=.+")
            set(hit TRUE)
        endif()
    endforeach()
    if(NOT hit)
        string(APPEND failures "\n  no German ${key}")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${ENTRY}:${failures}")
endif()

find_program(validate desktop-file-validate)
if(NOT validate)
    message("SEALPOST-SKIP: desktop-file-validate is not installed (Debian package desktop-file-utils)")
    return()
endif()
execute_process(COMMAND "${validate}" "${ENTRY}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# Hints are suggestions; errors and warnings are faults.
if(NOT rc EQUAL 0 OR "${out}${err}" MATCHES "(error|warning):")
    message(FATAL_ERROR "desktop-file-validate ${ENTRY} (${rc}):\n${out}${err}")
endif()
message(STATUS "${ENTRY} is valid.\n${out}${err}")
