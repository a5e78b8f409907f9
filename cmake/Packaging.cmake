# What `cmake --install` puts where, and the Debian package built from it (`make package`).
# The package carries the program and the analyzer simulator, the desktop entry and the icons; the
# report template and the pictures are compiled into the program. Nothing runs at install time and
# nothing is written outside the install prefix: each operator's data folder is the program's own
# business, so removing the package leaves it alone.

install(TARGETS cbcdesk cbcdesk-analyzer-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(UNIX AND NOT APPLE)
  install(FILES resources/cbcdesk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

set(CPACK_PACKAGE_NAME cbcdesk)
set(CPACK_PACKAGE_VENDOR "cbcdesk")
set(CPACK_PACKAGE_CONTACT "cbcdesk maintainers <cbcdesk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hematology (CBC) analyzer workstation")
set(CPACK_PACKAGE_DESCRIPTION
  "Stands beside a hematology analyzer in a clinic laboratory: receives its transmissions over a\n\
serial line, stores each result set under a case record, flags the values against reference\n\
ranges, draws the RBC, PLT and WBC histograms, and previews, prints and exports a one-page report.\n\
The screens are in Chinese. Includes an analyzer simulator for trying it without an analyzer.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # cbcdesk_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (Qt, libsodium, the C++ runtime) come from dpkg-shlibdeps;
# what is loaded at run time is named here: the SQL drivers, the fonts of the report and the screens,
# and Qt's own Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, fonts-arphic-uming, fonts-liberation, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "socat")

include(CPack)
