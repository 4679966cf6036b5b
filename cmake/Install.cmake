# What cmake --install and the package put where (GNUInstallDirs): the two
# programs, their manual pages and bash completion, the collector's systemd
# unit, the documentation and the sample.
set(DCTERM_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
  "where the collector's systemd unit is installed, relative to the prefix")

install(TARGETS dcterm dctool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/man/dcterm.1 docs/man/dctool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/man/dcterm-script.5 docs/man/dcterm-test.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES tools/completion/dcterm.bash RENAME dcterm
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES tools/completion/dctool.bash RENAME dctool
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs PATTERN man EXCLUDE)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  PATTERN CMakeLists.txt EXCLUDE PATTERN *.service.in EXCLUDE)

# The unit names the dctool of the prefix it is installed under, which only
# the install step knows (cpack installs under its own prefix); one file per
# prefix, so that two installs at once (the install and package tests) do
# not write each other's.
if(DCTERM_WITH_COLLECTOR)
  set(unit_template ${PROJECT_SOURCE_DIR}/examples/collect/dctool-collect.service.in)
  install(CODE "
    set(DCTOOL_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dctool\")
    string(MAKE_C_IDENTIFIER \"\${CMAKE_INSTALL_PREFIX}\" prefix_name)
    set(unit_file \"${PROJECT_BINARY_DIR}/units/\${prefix_name}/dctool-collect.service\")
    configure_file(\"${unit_template}\" \"\${unit_file}\" @ONLY)
    file(INSTALL \"\${unit_file}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${DCTERM_SYSTEMD_UNIT_DIR}\")
    file(REMOVE_RECURSE \"${PROJECT_BINARY_DIR}/units/\${prefix_name}\")")
endif()
