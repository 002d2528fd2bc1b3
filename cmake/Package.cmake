# The Debian package of the program (CPack's DEB generator; scripts/package.sh makes it):
# the program, its desktop entry and icons (ui/), its AppStream metadata, its manual page and the
# licence notices, with its dependencies worked out by dpkg-shlibdeps from what the binary links,
# and its debug symbols in a -dbgsym package of their own (cmake/PackageDebugSymbols.cmake).
set(KOVO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KOVO_PACKAGE_NAME kovo-card-generator)
set(KOVO_APPSTREAM_ID io.github.kovo_team.kovo_card_generator)
set(KOVO_PACKAGE_MAINTAINER "Kovo Team <kovo-team@example.org>" CACHE STRING
    "The Debian package's Maintainer field: name <address>")

# The changelog's newest entry is the package's release: its version must be the project's, and
# its date is the release date the AppStream metadata gives.
file(STRINGS ${KOVO_PACKAGING_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^${KOVO_PACKAGE_NAME} \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog: its first line is not a kovo-card-generator entry: ${changelog_head}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is version ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at its top")
endif()
file(STRINGS ${KOVO_PACKAGING_DIR}/changelog changelog_dates REGEX "^ -- ")
list(GET changelog_dates 0 changelog_signature)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT changelog_signature MATCHES ", ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no date in its newest entry's signature: ${changelog_signature}")
endif()
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
if(month LESS 10)
  set(month 0${month})
endif()
set(day ${CMAKE_MATCH_1})
if(day LESS 10)
  string(PREPEND day 0)
endif()
set(KOVO_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})

set(KOVO_METAINFO ${PROJECT_BINARY_DIR}/packaging/${KOVO_APPSTREAM_ID}.metainfo.xml)
configure_file(${KOVO_PACKAGING_DIR}/${KOVO_APPSTREAM_ID}.metainfo.xml ${KOVO_METAINFO} @ONLY)

# Debian keeps the changelog and manual pages compressed, at the highest level and without a
# time stamp, so the package's bytes depend on the sources alone.
find_program(KOVO_GZIP gzip REQUIRED)
set(KOVO_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
set(KOVO_MANPAGE_GZ ${PROJECT_BINARY_DIR}/packaging/${KOVO_PACKAGE_NAME}.1.gz)
foreach(compressed IN ITEMS ${KOVO_CHANGELOG_GZ} ${KOVO_MANPAGE_GZ})
  string(REGEX REPLACE "\\.gz$" "" plain ${compressed})
  get_filename_component(source ${plain} NAME)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${KOVO_PACKAGING_DIR}/${source} ${plain}
    COMMAND ${KOVO_GZIP} -9nf ${plain}
    DEPENDS ${KOVO_PACKAGING_DIR}/${source} VERBATIM)
endforeach()
add_custom_target(kovo_package_files ALL DEPENDS ${KOVO_CHANGELOG_GZ} ${KOVO_MANPAGE_GZ})

install(FILES ${KOVO_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KOVO_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KOVO_PACKAGING_DIR}/copyright ${KOVO_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KOVO_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KOVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kovo Team")
set(CPACK_PACKAGE_CONTACT ${KOVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maker of joking personal identity cards")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${KOVO_PACKAGING_DIR}/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KOVO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program needs beside the libraries it links: the About window's button face, the
# faces that text inside EMF and WMF photos is drawn with (platform/metafile/fonts.cpp), Qt's
# Italian catalogue for the dialogs (platform/forms/dialogs.cpp) and Qt's Wayland platform.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-comic-neue, fonts-liberation, fonts-urw-base35, fonts-dejavu-core, fonts-crosextra-carlito, fonts-crosextra-caladea, qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped binaries; their debug symbols go to kovo-card-generator-dbgsym (a .ddeb).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageDebugSymbols.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageDebugSymbols.cmake)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
