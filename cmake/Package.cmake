# cpack -G DEB: a Debian package of what cmake --install installs, its
# Depends worked out by dpkg-shlibdeps from the libraries dctool links.
set(CPACK_PACKAGE_NAME dcterm)
set(CPACK_PACKAGE_VENDOR "the dcterm developers")
set(CPACK_PACKAGE_CONTACT "the dcterm developers <support@dcterm.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "runtime and tools for the macro programs of data-collection terminals")
set(CPACK_PACKAGE_DESCRIPTION
  "dcterm runs the byte-code macro programs of data-collection terminals over a
simulated terminal, in a terminal window or headless from scripts and test
files. dctool assembles and disassembles them, transfers files over serial
lines and collects the transfers of many terminals into a database.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql, lcov")
include(CPack)
