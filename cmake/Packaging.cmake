# The Debian package: "cpack -G DEB" in the build folder, or
# "cmake --build <build> --target package", makes
# sealpost_<version>_<architecture>.deb with everything "cmake --install"
# installs, under /usr.
#
# Its library dependencies are read from the programs by dpkg-shlibdeps
# (Debian package dpkg-dev); packaging stops when that tool is missing, rather
# than make a package that depends on nothing.

set(SEALPOST_PACKAGE_MAINTAINER "Sealpost maintainers <maintainers@sealpost.invalid>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sealpost)
set(CPACK_PACKAGE_VENDOR Sealpost)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SEALPOST_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypts e-mail messages with a key both correspondents know")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SEALPOST_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Sealpost seals a typed message, and optionally one appended file, into
one encrypted file to attach to an ordinary e-mail. The correspondent
opens it in Sealpost with the same key, reads the message and saves the
file. Keys are stretched with Argon2id; messages are sealed with
XChaCha20-Poly1305, so a wrong key or a damaged file is always noticed.

The package holds the window program (sealpost), its menu entry, the
command-line program (sealpost-cli) for scripts, and the browser page
/usr/share/sealpost/web/sealpost.html: one self-contained file to pass on
to a correspondent, who reads the message and writes the answer with it in
any current browser, offline, without installing anything.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window asks for Arial and Courier New; these fonts have their widths.
# The toolkit's own dialogs and buttons speak German from its translations.
# "Send by e-mail" hands the encrypted file to the user's mail program
# through xdg-email.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-translations-l10n, xdg-utils")
# The menu entry offers Sealpost for received attachments (zip files and
# texts); the desktop's list of such handlers is updated on install and removal.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/resources/debian/postinst;${CMAKE_SOURCE_DIR}/resources/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Read by cpack at packaging time: before it starts, and on the staged files.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingChecks.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStaging.cmake)

include(CPack)
