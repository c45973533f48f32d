# Makes the Debian package with cpack and checks its name, control fields,
# contents and permissions; then unpacks it into a folder of its own and runs
# the packaged command-line program from there.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DVERSION=... -DCPACK=...
#       -P CheckPackage.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR SOURCE_DIR WORK_DIR VERSION CPACK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not given")
    endif()
endforeach()

foreach(tool dpkg dpkg-deb dpkg-shlibdeps)
    find_program(found_${tool} ${tool})
    if(NOT found_${tool})
        message("SEALPOST-SKIP: ${tool} is not installed (Debian package dpkg-dev)")
        return()
    endif()
endforeach()

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/out")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB
                        -B "${WORK_DIR}/out"
                WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack -G DEB failed (${rc}):\n${out}\n${err}")
endif()

execute_process(COMMAND "${found_dpkg}" --print-architecture
                OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${WORK_DIR}/out/sealpost_${VERSION}_${arch}.deb")
file(GLOB debs "${WORK_DIR}/out/*.deb")
if(NOT debs STREQUAL deb)
    message(FATAL_ERROR "cpack made '${debs}', not '${deb}'")
endif()

# Control fields.
macro(field name)
    execute_process(COMMAND "${found_dpkg-deb}" --field "${deb}" ${name}
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
endmacro()
foreach(pair "Package|sealpost" "Version|${VERSION}" "Architecture|${arch}"
             "Priority|optional" "Homepage|")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(LENGTH pair count)
    set(want "")
    if(count GREATER 1)
        list(GET pair 1 want)
    endif()
    field(${name})
    if(NOT value STREQUAL want)
        fail("${name}: '${value}', want '${want}'")
    endif()
endforeach()
field(Maintainer)
if(NOT value MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    fail("Maintainer is not 'name <address>': '${value}'")
endif()
field(Section)
if(value STREQUAL "" OR value STREQUAL "devel")
    fail("Section: '${value}'")
endif()
field(Description)
if(NOT value MATCHES "^encrypts e-mail messages[^\n]*\n .*sealpost-cli")
    fail("Description: '${value}'")
endif()
# Every library the programs use, read from the programs, the fonts the
# window asks for and the toolkit's translations for a German window. (Debian
# 13 names the core library libqt6core6t64.)
field(Depends)
string(REPLACE ", " ";" depends "${value}")
foreach(want "^libqt6widgets6( |$)" "^libqt6gui6( |$)" "^libqt6core6(t64)?( |$)"
             "^libsodium[0-9]+( |$)" "^libzstd[0-9]+( |$)" "^libc6( |$)"
             "^libstdc\\+\\+6( |$)" "^fonts-liberation2( |$)" "^qt6-translations-l10n( |$)"
             "^libqt6dbus6( |$)" "^xdg-utils( |$)" "^libzxcvbn0( |$)")
    set(hit FALSE)
    foreach(item ${depends})
        if(item MATCHES "${want}")
            set(hit TRUE)
        endif()
    endforeach()
    if(NOT hit)
        fail("Depends lacks ${want}: '${value}'")
    endif()
endforeach()

# The maintainer scripts make the menu entry's file types known on install
# and forget them on removal; both are executable.
file(REMOVE_RECURSE "${WORK_DIR}/control")
execute_process(COMMAND "${found_dpkg-deb}" --control "${deb}" "${WORK_DIR}/control"
                RESULT_VARIABLE rc)
foreach(script postinst postrm)
    set(path "${WORK_DIR}/control/${script}")
    if(NOT EXISTS "${path}")
        fail("no ${script} script")
        continue()
    endif()
    file(READ "${path}" text)
    if(NOT text MATCHES "update-desktop-database")
        fail("${script} does not run update-desktop-database")
    endif()
    execute_process(COMMAND test -x "${path}" RESULT_VARIABLE not_executable)
    if(NOT not_executable EQUAL 0)
        fail("${script} is not executable")
    endif()
endforeach()

# Contents: exactly these files, owned by root, with the usual permissions.
set(want_files
    ./usr/bin/sealpost
    ./usr/bin/sealpost-cli
    ./usr/share/applications/sealpost.desktop
    ./usr/share/bash-completion/completions/sealpost-cli
    ./usr/share/doc/sealpost/README.md
    ./usr/share/doc/sealpost/changelog.gz
    ./usr/share/doc/sealpost/copyright
    ./usr/share/icons/hicolor/scalable/apps/sealpost.svg
    ./usr/share/man/man1/sealpost-cli.1.gz
    ./usr/share/man/man1/sealpost.1.gz
    ./usr/share/sealpost/slp.dat
    ./usr/share/sealpost/slp_help.txt
    ./usr/share/sealpost/slpg_help.txt)
if(WEB)
    list(APPEND want_files ./usr/share/sealpost/web/sealpost.html ./usr/share/sealpost/web/sealpost.html.sha256)
endif()
execute_process(COMMAND "${found_dpkg-deb}" --contents "${deb}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --contents failed (${rc})")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(files "")
foreach(line ${lines})
    if(NOT line MATCHES "^([-d])([rwx-]+) ([^ ]+) +[0-9]+ [0-9-]+ [0-9:]+ (.*)$")
        fail("unexpected entry: ${line}")
        continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(mode "${CMAKE_MATCH_2}")
    set(owner "${CMAKE_MATCH_3}")
    set(path "${CMAKE_MATCH_4}")
    if(NOT owner STREQUAL "root/root")
        fail("owner ${owner}: ${path}")
    endif()
    if(type STREQUAL "d" OR path MATCHES "^\\./usr/bin/")
        set(want_mode "rwxr-xr-x")
    else()
        set(want_mode "rw-r--r--")
    endif()
    if(NOT mode STREQUAL want_mode)
        fail("mode ${mode}, want ${want_mode}: ${path}")
    endif()
    if(type STREQUAL "-")
        list(APPEND files "${path}")
    endif()
endforeach()
list(SORT files)
if(NOT files STREQUAL want_files)
    fail("files:\n    ${files}\n  want:\n    ${want_files}")
endif()

# The packaged programs run from wherever the package is unpacked.
set(root "${WORK_DIR}/root")
execute_process(COMMAND "${found_dpkg-deb}" --extract "${deb}" "${root}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --extract failed (${rc})")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}/home" "${WORK_DIR}/config")
execute_process(COMMAND ${CMAKE_COMMAND} -E env
                        "HOME=${WORK_DIR}/home" "XDG_CONFIG_HOME=${WORK_DIR}/config" LC_ALL=C.UTF-8
                        "SEALPOST_KEY=our shared key of enough length"
                        "${root}/usr/bin/sealpost-cli" checksum
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^[0-9]+\n$" OR NOT err STREQUAL "")
    fail("unpacked sealpost-cli checksum: exit ${rc}, output '${out}', messages '${err}'")
endif()

# The word lists travel inside the program: a suggested key from the package
# is six words.
execute_process(COMMAND ${CMAKE_COMMAND} -E env
                        "HOME=${WORK_DIR}/home" "XDG_CONFIG_HOME=${WORK_DIR}/config" LC_ALL=C.UTF-8
                        "${root}/usr/bin/sealpost-cli" suggest-key --language de
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^[a-z]+( [a-z]+)( [a-z]+)( [a-z]+)( [a-z]+)( [a-z]+)\n$")
    fail("unpacked sealpost-cli suggest-key: exit ${rc}, output '${out}', messages '${err}'")
endif()

# The documents: the changelog is the source's, compressed without a name or
# a time (the gzip header's flags and time fields are zero), so that two
# builds of one commit give the same package.
set(doc "${root}/usr/share/doc/sealpost")
if(EXISTS "${doc}/changelog.gz")
    file(READ "${doc}/changelog.gz" gz_head LIMIT 8 HEX)
    if(NOT gz_head MATCHES "^1f8b0800")
        fail("changelog.gz is not gzip without a file name: header ${gz_head}")
    elseif(NOT gz_head MATCHES "00000000$")
        fail("changelog.gz keeps a time: header ${gz_head}")
    endif()
    execute_process(COMMAND gzip -dc "${doc}/changelog.gz"
                    OUTPUT_VARIABLE changelog RESULT_VARIABLE rc)
    file(READ "${SOURCE_DIR}/resources/debian/changelog" want_changelog)
    if(NOT rc EQUAL 0 OR NOT changelog STREQUAL want_changelog)
        fail("changelog.gz is not resources/debian/changelog (gzip -dc: ${rc})")
    endif()
    if(NOT changelog MATCHES "^sealpost \\(${VERSION}\\) ")
        fail("changelog.gz does not start with version ${VERSION}")
    endif()
endif()
if(EXISTS "${doc}/copyright")
    file(READ "${doc}/copyright" copyright)
    foreach(part "libsodium" "zstd" "spark-md5" "@zxcvbn-ts/core" "wordlist_de.txt")
        string(FIND "${copyright}" "${part}" at)
        if(at EQUAL -1)
            fail("copyright does not name ${part}")
        endif()
    endforeach()
endif()

# The packaged programs keep the hardening they were built with.
include("${CMAKE_CURRENT_LIST_DIR}/CheckHardening.cmake")
check_hardening("${root}/usr/bin/sealpost" failures)
check_hardening("${root}/usr/bin/sealpost-cli" failures)

# Debian's own check of a package: an error fails the test; warnings and
# the rest are listed.
find_program(found_lintian lintian)
if(found_lintian)
    execute_process(COMMAND "${found_lintian}" --no-tag-display-limit "${deb}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
    string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${out}")
    string(REGEX MATCHALL "(^|\n)W: [^\n]*" warnings "${out}")
    if(errors)
        string(REPLACE ";" "" errors "${errors}")
        fail("lintian reports errors:${errors}")
    elseif(NOT rc EQUAL 0)
        fail("lintian failed (${rc}):\n${out}\n${err}")
    endif()
    if(warnings)
        string(REPLACE ";" "" warnings "${warnings}")
        message(STATUS "lintian warnings:${warnings}")
    elseif(NOT errors)
        message(STATUS "lintian: no errors, no warnings")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "${deb}:${failures}")
endif()
message(STATUS "Package ${deb} checked.")
if(NOT found_lintian)
    message("SEALPOST-SKIP: lintian is not installed (Debian package lintian)")
endif()
