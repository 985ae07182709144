# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package is built from debian/ (dpkg-buildpackage). `cpack -G DEB` in a build folder
# gives a quick one of the same contents for the tests to look at: its fields are read from
# debian/control, its libraries come from dpkg-shlibdeps.

# Documents the Debian build installs itself (debhelper); cmake --install and cpack put them
# where Debian keeps them.
option(PELMORA_PACKAGE_DOCS "Install the copyright, changelog and lintian overrides" ON)

# The package follows debian/control: a change there configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/debian/control)

# A field of debian/control, its continuation lines joined by newlines, each without the space
# that starts it.
function(pelmora_control_field name out)
  file(READ ${CMAKE_SOURCE_DIR}/debian/control text)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(value "")
  set(inside OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^${name}:[ \t]*(.*)$")
      set(value "${CMAKE_MATCH_1}")
      set(inside ON)
    elseif(inside AND line MATCHES "^[ \t](.*)$")
      string(APPEND value "\n${CMAKE_MATCH_1}")
    else()
      set(inside OFF)
    endif()
  endforeach()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A relation field (Recommends, Suggests) as one line.
function(pelmora_control_relations name out)
  pelmora_control_field(${name} value)
  string(REGEX REPLACE "[ \t\n]+" " " value "${value}")
  string(STRIP "${value}" value)
  string(REGEX REPLACE ",$" "" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The package's maintainer, as Debian's own tools take it (DEBFULLNAME, DEBEMAIL), else the
# placeholder of debian/control.
if(NOT "$ENV{DEBEMAIL}" STREQUAL "" AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
  set(PELMORA_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
elseif(NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(PELMORA_MAINTAINER "$ENV{DEBEMAIL}")
else()
  pelmora_control_field(Maintainer PELMORA_MAINTAINER)
endif()

set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VENDOR "The Pelmora developers")
set(CPACK_PACKAGE_CONTACT "${PELMORA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
pelmora_control_field(Description description)
# The first line is the summary; in the rest, a line of one full stop is an empty one.
string(REPLACE "\n" ";" description "${description}")
list(POP_FRONT description CPACK_PACKAGE_DESCRIPTION_SUMMARY)
list(TRANSFORM description REPLACE "^\\.$" "")
list(JOIN description "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
pelmora_control_field(Section CPACK_DEBIAN_PACKAGE_SECTION)
pelmora_control_field(Priority CPACK_DEBIAN_PACKAGE_PRIORITY)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What debian/control names beside the substitutions; the libraries come from shlibdeps.
pelmora_control_relations(Depends depends)
string(REGEX REPLACE "\\$\\{[^}]*\\}, ?" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
pelmora_control_relations(Recommends CPACK_DEBIAN_PACKAGE_RECOMMENDS)
pelmora_control_relations(Suggests CPACK_DEBIAN_PACKAGE_SUGGESTS)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Stripped, without the compiler's .comment; the release build's debug information stays in
# the build.
set(CPACK_STRIP_FILES ON)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pelmora\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
# Only what cmake --install puts under the prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

if(PELMORA_PACKAGE_DOCS)
  set(PELMORA_DOC_DIR ${CMAKE_BINARY_DIR}/package-doc)
  file(MAKE_DIRECTORY ${PELMORA_DOC_DIR})
  add_custom_command(OUTPUT ${PELMORA_DOC_DIR}/changelog.gz
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/debian/changelog > ${PELMORA_DOC_DIR}/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog VERBATIM)
  add_custom_target(pelmora_package_doc ALL DEPENDS ${PELMORA_DOC_DIR}/changelog.gz)
  install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright ${PELMORA_DOC_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelmora)
  install(FILES ${CMAKE_SOURCE_DIR}/debian/pelmora.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pelmora)
endif()

include(CPack)
