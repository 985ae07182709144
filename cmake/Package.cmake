# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package: `cpack -G DEB` in the release build gives pelmora_<version>_<arch>.deb.
# Its libraries come from dpkg-shlibdeps; the session services it talks to are recommended.
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VENDOR "The Pelmora developers")
set(CPACK_PACKAGE_CONTACT "The Pelmora developers <developers@pelmora.io>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulated early-1990s PC that takes over the idle desktop")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pelmora lives in the tray and, once the desktop has been idle for the time
chosen, turns the screen into a simulated IBM-compatible PC of the early 1990s:
a text-mode DOS shell over a made-up drive C:, a BIOS self-test and boot menu,
built-in DOS programs and guest systems, and a ghost writer that types
commands while nobody touches the keyboard. EXIT ends the show and can lock
the desktop.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The session bus (single instance, screen lock, idle time on GNOME), Wayland sessions, the
# monitor's terminal font, and a browser for a new version's release page.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session, qt6-wayland, fonts-glasstty, xdg-utils")
# Stripped; the release build's debug information stays in the build.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
# Only what cmake --install puts under the prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# The package's own documents, where Debian looks for them.
set(PELMORA_DOC_DIR ${CMAKE_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${PELMORA_DOC_DIR})
add_custom_command(OUTPUT ${PELMORA_DOC_DIR}/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/Resources/package/changelog > ${PELMORA_DOC_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/Resources/package/changelog VERBATIM)
add_custom_target(pelmora_package_doc ALL DEPENDS ${PELMORA_DOC_DIR}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/Resources/package/copyright ${PELMORA_DOC_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelmora)

include(CPack)
