# Read by cpack before it makes a package.

if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(SEALPOST_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT SEALPOST_DPKG_SHLIBDEPS)
        message(FATAL_ERROR
            "dpkg-shlibdeps is missing, so the package's library dependencies "
            "cannot be found. Install it first: sudo apt-get install dpkg-dev")
    endif()
endif()
