# The Debian package, made by CPack from what cmake --install puts in
# place: the library dependencies are computed by dpkg-shlibdeps from the
# executables themselves, not listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mebirako)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Mebirako developers")
set(CPACK_PACKAGE_CONTACT "${MEBIRAKO_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/MebirakoStrip.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese calendar with public holidays")
# The first line of the control file's description is the summary; CPack
# indents these lines and marks the empty one as a paragraph break.
set(CPACK_PACKAGE_DESCRIPTION "Mebirako shows six weeks of day cells with the Japanese public holidays
under the law in force for each year, small bars for when each day's
appointments lie, and the selected day's hour scale and appointment list.

A week view, appointments with recurring series, copy, cut and paste
between days and settings for colours come with it. Appointments are kept
in a calendar store of its own, filled from iCalendar files; the
command-line tool mebirako-pim imports, exports, lists and backs it up.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/mebirako/mebirako)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The icons and fonts the program draws with, and the libraries it opens
# on first use (HTTP, the keyring, XML, iCalendar) rather than links: not
# found by dpkg-shlibdeps. libcurl from 7.85 takes CURLOPT_PROTOCOLS_STR;
# every libical function the layer calls is there since 3.0.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-ipafont-gothic | fonts-noto-cjk, hicolor-icon-theme, libcurl4 (>= 7.85.0), libical3 (>= 3.0.0), libsecret-1-0, libxml2 (>= 2.9.0)")
# Qt's own dialogs (printing) in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What the package puts under /etc is the administrator's to change: dpkg
# keeps their changes over an upgrade.
if(TARGET mebirako-remind)
  file(WRITE ${CMAKE_BINARY_DIR}/debian-control/conffiles "/etc/xdg/autostart/mebirako-remind.desktop\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian-control/conffiles)
endif()
include(CPack)
