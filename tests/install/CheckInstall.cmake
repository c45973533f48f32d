# Installs the build into PREFIX, a prefix other than the one it was built
# for, and checks that every file lands where it belongs and that the
# installed command-line program finds its program texts there: run from the
# prefix, and through a link from another folder.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DBUILT_CLI=...
#       -DBUILT_FOR_DATA_DIR=... -DBINDIR=... -DDATADIR=... -DMANDIR=... -P CheckInstall.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR SOURCE_DIR PREFIX BUILT_CLI BUILT_FOR_DATA_DIR BINDIR DATADIR MANDIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not given")
    endif()
endforeach()

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

# A clean prefix, and a home, settings and work folder of the test's own.
set(work "${PREFIX} work")
file(REMOVE_RECURSE "${PREFIX}" "${work}")
file(MAKE_DIRECTORY "${work}/home" "${work}/config" "${work}/runtime" "${work}/elsewhere")
file(CHMOD "${work}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(run_env
    "HOME=${work}/home" "XDG_CONFIG_HOME=${work}/config" "XDG_RUNTIME_DIR=${work}/runtime"
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
    "SEALPOST_KEY=our shared key of enough length")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(bin "${PREFIX}/${BINDIR}")
set(data "${PREFIX}/${DATADIR}/sealpost")

# The programs: ELF files the owner, group and others may run.
foreach(program sealpost sealpost-cli)
    set(path "${bin}/${program}")
    if(NOT EXISTS "${path}")
        fail("missing: ${path}")
        continue()
    endif()
    file(READ "${path}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        fail("not a program: ${path}")
    endif()
    execute_process(COMMAND find "${path}" -perm -0555 OUTPUT_VARIABLE runnable)
    if(runnable STREQUAL "")
        fail("not runnable by everyone: ${path}")
    endif()
endforeach()

# Data files, menu entry, icon, manual pages and completion: the very files
# of the source tree.
set(installed_copies
    "resources/slp.dat|${data}/slp.dat"
    "resources/slp_help.txt|${data}/slp_help.txt"
    "resources/slpg_help.txt|${data}/slpg_help.txt"
    "resources/sealpost.desktop|${PREFIX}/${DATADIR}/applications/sealpost.desktop"
    "resources/sealpost.svg|${PREFIX}/${DATADIR}/icons/hicolor/scalable/apps/sealpost.svg"
    "resources/bash-completion/sealpost-cli|${PREFIX}/${DATADIR}/bash-completion/completions/sealpost-cli"
    "resources/copyright|${PREFIX}/${DATADIR}/doc/sealpost/copyright"
    "README.md|${PREFIX}/${DATADIR}/doc/sealpost/README.md")
foreach(pair ${installed_copies})
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    if(NOT EXISTS "${target}")
        fail("missing: ${target}")
    elseif(NOT EXISTS "${SOURCE_DIR}/${source}")
        fail("missing in the source tree: ${source}")
    else()
        file(SHA256 "${SOURCE_DIR}/${source}" want)
        file(SHA256 "${target}" got)
        if(NOT want STREQUAL got)
            fail("differs from ${source}: ${target}")
        endif()
    endif()
endforeach()
# The manual pages and the changelog, compressed as Debian keeps them.
foreach(pair "resources/man/sealpost.1|${PREFIX}/${MANDIR}/man1/sealpost.1.gz"
             "resources/man/sealpost-cli.1|${PREFIX}/${MANDIR}/man1/sealpost-cli.1.gz"
             "resources/debian/changelog|${PREFIX}/${DATADIR}/doc/sealpost/changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    if(NOT EXISTS "${target}")
        fail("missing: ${target}")
        continue()
    endif()
    execute_process(COMMAND gzip -dc "${target}" OUTPUT_VARIABLE got RESULT_VARIABLE rc)
    file(READ "${SOURCE_DIR}/${source}" want)
    if(NOT rc EQUAL 0 OR NOT got STREQUAL want)
        fail("does not unpack to ${source}: ${target}")
    endif()
endforeach()
# The browser page, when it was built: the very file of the build, with its
# checksum beside it.
if(WEB_PAGE)
    foreach(name sealpost.html sealpost.html.sha256)
        if(NOT EXISTS "${data}/web/${name}")
            fail("missing: ${data}/web/${name}")
            continue()
        endif()
        file(SHA256 "${WEB_PAGE}/${name}" want)
        file(SHA256 "${data}/web/${name}" got)
        if(NOT want STREQUAL got)
            fail("differs from the built ${name}: ${data}/web/${name}")
        endif()
    endforeach()
endif()
# Nothing of the build tree may be what the installed program reads.
if(EXISTS "${bin}/slp.dat")
    fail("the program texts were installed beside the programs: ${bin}/slp.dat")
endif()

# runs the installed command-line program; sets rc, out and err
macro(run_cli)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${run_env} ${ARGN}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
endmacro()

if(EXISTS "${bin}/sealpost-cli")
    # The key's checksum from the program in the build tree, for comparison.
    run_cli("${BUILT_CLI}" checksum)
    set(built_checksum "${out}")
    if(NOT rc EQUAL 0 OR NOT built_checksum MATCHES "^[0-9]+\n$")
        fail("the built sealpost-cli checksum gave ${rc}: '${out}' '${err}'")
    endif()

    run_cli("${bin}/sealpost-cli" checksum)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL built_checksum OR NOT err STREQUAL "")
        fail("installed sealpost-cli checksum: exit ${rc}, output '${out}' (want '${built_checksum}'), messages '${err}'")
    endif()

    run_cli("${bin}/sealpost-cli" --help)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "checksum" OR NOT err STREQUAL "")
        fail("installed sealpost-cli --help: exit ${rc}, output '${out}', messages '${err}'")
    endif()

    # The word lists travel inside the program: the installed program
    # suggests a key of six words.
    run_cli("${bin}/sealpost-cli" suggest-key --language en)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "^[a-z-]+( [a-z-]+)( [a-z-]+)( [a-z-]+)( [a-z-]+)( [a-z-]+)\n$"
       OR NOT err STREQUAL "")
        fail("installed sealpost-cli suggest-key: exit ${rc}, output '${out}', messages '${err}'")
    endif()

    # Started through a link in another folder, it still reads the prefix's files.
    file(CREATE_LINK "${bin}/sealpost-cli" "${work}/elsewhere/sealpost-cli" SYMBOLIC)
    run_cli("${work}/elsewhere/sealpost-cli" checksum)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL built_checksum OR NOT err STREQUAL "")
        fail("sealpost-cli started through a link: exit ${rc}, output '${out}', messages '${err}'")
    endif()

    # Without the prefix's program texts it fails and names the program's own
    # folder: so the run above read the prefix's copy, not another one. Not
    # checkable when the prefix the build was made for holds a copy.
    if(EXISTS "${data}/slp.dat" AND NOT EXISTS "${BUILT_FOR_DATA_DIR}/slp.dat")
        file(RENAME "${data}/slp.dat" "${data}/slp.dat.away")
        run_cli("${bin}/sealpost-cli" checksum)
        file(RENAME "${data}/slp.dat.away" "${data}/slp.dat")
        string(FIND "${err}" "Cannot open file containing program text." at_message)
        file(REAL_PATH "${bin}" real_bin)
        string(FIND "${err}" "${real_bin}/slp.dat" at_path)
        if(NOT rc EQUAL 5 OR at_message EQUAL -1 OR at_path EQUAL -1)
            fail("sealpost-cli without the prefix's program texts: exit ${rc} (want 5), messages '${err}'")
        endif()
    endif()
endif()

if(failures)
    message(FATAL_ERROR "Installed into ${PREFIX}:${failures}")
endif()
message(STATUS "Installed into ${PREFIX}; the installed sealpost-cli reads its program texts there.")
