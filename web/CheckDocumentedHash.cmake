# The SHA-256 of the built page, as the README and the help files show it
# to a correspondent who checks a copy, must be the page's own.
#   cmake -DSUM=<build>/web/sealpost.html.sha256 -DDOCS=<file;file> -P CheckDocumentedHash.cmake
file(READ "${SUM}" sum)
string(REGEX MATCH "^[0-9a-f]+" sha "${sum}")
set(failures "")
foreach(doc ${DOCS})
    file(STRINGS "${doc}" lines REGEX "sealpost\\.html SHA-256: ")
    if(NOT lines)
        string(APPEND failures "\n  ${doc}: no line 'sealpost.html SHA-256: ...'")
    endif()
    foreach(line ${lines})
        string(REGEX MATCH "SHA-256: ([0-9a-f]*)" ignored "${line}")
        if(NOT CMAKE_MATCH_1 STREQUAL sha)
            string(APPEND failures "\n  ${doc}: shows '${CMAKE_MATCH_1}'")
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "The page's SHA-256 is ${sha}, but${failures}\n"
        "Run scripts/web.sh --write-hash to write it into the README and the help files.")
endif()
