# Writes the source file that tells which build this is: the version and the
# commit the programs are built from. Run at every build (not only at
# configure time), so that a new commit shows without a new configure; the
# file is rewritten only when its text changes, so nothing is rebuilt then.
#
# cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... [-DCOMMIT=...] [-DGIT=...]
#       -P BuildInfo.cmake
#
# COMMIT, when given, is taken as it is (the release script builds from a
# source archive and names the commit it was made from). Otherwise the commit
# is read from git when SOURCE_DIR is the top of a git work tree, with
# "-dirty" appended when tracked files differ from it; in any other case (a
# source archive unpacked on its own, or inside someone else's work tree) it
# is "unknown".

cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR OUTPUT VERSION)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not given")
    endif()
endforeach()

set(commit "")
if(DEFINED COMMIT AND NOT COMMIT STREQUAL "")
    set(commit "${COMMIT}")
elseif(GIT)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                    RESULT_VARIABLE rc OUTPUT_VARIABLE top ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH "${SOURCE_DIR}" source_real)
    if(rc EQUAL 0 AND NOT top STREQUAL "")
        file(REAL_PATH "${top}" top_real)
    else()
        set(top_real "")
    endif()
    # A source archive unpacked inside another work tree is not that tree's commit.
    if(top_real STREQUAL source_real)
        execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --verify HEAD
                        RESULT_VARIABLE rc OUTPUT_VARIABLE head ERROR_QUIET
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(rc EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
            set(commit "${head}")
            execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" status --porcelain
                                    --untracked-files=no
                            RESULT_VARIABLE rc OUTPUT_VARIABLE changes ERROR_QUIET)
            if(NOT rc EQUAL 0 OR NOT changes STREQUAL "")
                string(APPEND commit "-dirty")
            endif()
        endif()
    endif()
endif()
if(commit STREQUAL "")
    set(commit "unknown")
endif()
# The text lands in a C++ string literal.
if(NOT commit MATCHES "^[A-Za-z0-9._+-]+$")
    message(FATAL_ERROR "Unusable commit name '${commit}'")
endif()
if(NOT VERSION MATCHES "^[0-9A-Za-z.~+-]+$")
    message(FATAL_ERROR "Unusable version '${VERSION}'")
endif()

set(text "// Written by cmake/BuildInfo.cmake at build time; not to be edited.
#include \"util/BuildInfo.h\"

namespace BuildInfo {

const char *Version()
{
    return \"${VERSION}\";
}

const char *Commit()
{
    return \"${commit}\";
}

const char *VersionAndCommit()
{
    return \"${VERSION} (commit ${commit})\";
}

} // namespace BuildInfo
")
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
