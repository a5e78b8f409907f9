# What `cmake --install` puts where; debian/ packs it (`make package`): the workstation, its manual
# page, the menu entry, the icons, the backup timer and the operator's guide in `cbcdesk`, the
# analyzer simulator in `cbcdesk-tools`. The report template and the pictures are compiled into the
# program. Nothing is written outside the install prefix: each operator's data folder is the program's
# own business, so removing the package leaves it alone.

# The one place the maintainer is named; debian/control and debian/changelog must say the same.
set(CBCDESK_MAINTAINER "Tavrin Medical cbcdesk team <cbcdesk@tavrin-medical.com>")
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/control cbcdesk_control_maintainer REGEX "^Maintainer: ")
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog cbcdesk_changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT cbcdesk_control_maintainer STREQUAL "Maintainer: ${CBCDESK_MAINTAINER}")
  message(FATAL_ERROR "debian/control names ${cbcdesk_control_maintainer}, CMake ${CBCDESK_MAINTAINER}")
endif()
string(FIND "${cbcdesk_changelog_trailer}" " -- ${CBCDESK_MAINTAINER}  " cbcdesk_trailer_at)
if(NOT cbcdesk_trailer_at EQUAL 0)
  message(FATAL_ERROR "the newest debian/changelog entry is signed ${cbcdesk_changelog_trailer}, not ${CBCDESK_MAINTAINER}")
endif()

install(TARGETS cbcdesk cbcdesk-analyzer-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(NOT UNIX OR APPLE)
  return()
endif()
install(FILES resources/cbcdesk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The daily backup without the window: enabled per user (see the manual page).
install(FILES resources/systemd/cbcdesk-backup.service resources/systemd/cbcdesk-backup.timer
        DESTINATION lib/systemd/user)
include(cmake/ManPages.cmake)
include(cmake/OperatorGuide.cmake)
