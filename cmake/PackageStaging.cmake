# Run by cpack on the staged files before it packs them. The folders the
# staging made follow the umask of whoever runs cpack (a umask of 077 gives
# 0700, and the installed data folder could then be read by root only); in
# the package every folder and program is readable and searchable by everyone
# and writable by its owner only.

if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
    message(FATAL_ERROR "No staged files at '${CPACK_TEMPORARY_DIRECTORY}'")
endif()
execute_process(COMMAND chmod -R a+rX,go-w "${CPACK_TEMPORARY_DIRECTORY}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "chmod of the staged files failed (${rc})")
endif()
