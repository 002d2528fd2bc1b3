# The Windows packages: an installer (makensis, packaging/windows/kovo-card-generator.nsi) and a
# portable zip, both of one folder of files (cmake/PackageWindowsStage.cmake): the program's exe
# and cardtool.exe, stripped, and README.txt with the licence notices. Named after the project's
# one version, which the installer's version information and its uninstall entry carry too.
#
# kovo_windows_packages(PROGRAM <exe> DEPENDS <targets...> OUTPUT_DIR <folder> TARGET_PREFIX <p>)
# makes the target <p>packages (built with everything else), whose files are
#   <folder>/kovo-card-generator-<version>-setup.exe
#   <folder>/kovo-card-generator-<version>-win32.zip   (one folder, kovo-card-generator-<version>/)
# and sets <p>INSTALLER and <p>ZIP to their paths.
find_program(KOVO_MAKENSIS makensis)
if(NOT KOVO_MAKENSIS)
  message(FATAL_ERROR "No makensis for the Windows installer: install Debian's nsis package (scripts/setup-windows.sh)")
endif()
set(KOVO_PUBLISHER "Kovo Team")  # as the Debian package's vendor and the exes' version resource
# The installer's copyright notice: the program's own line in the copyright file.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright copyright_lines REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: " "Copyright " KOVO_COPYRIGHT_NOTICE "${copyright_lines}")

function(kovo_windows_packages)
  cmake_parse_arguments(arg "" "PROGRAM;OUTPUT_DIR;TARGET_PREFIX" "DEPENDS" ${ARGN})
  set(base kovo-card-generator-${PROJECT_VERSION})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET_PREFIX}stage)
  set(stage ${work}/${base})
  set(staged ${stage}/kovo-card-generator.exe ${stage}/cardtool.exe ${stage}/README.txt)
  set(installer ${arg_OUTPUT_DIR}/${base}-setup.exe)
  set(zip ${arg_OUTPUT_DIR}/${base}-win32.zip)
  set(nsi ${PROJECT_SOURCE_DIR}/packaging/windows/kovo-card-generator.nsi)
  set(icon ${PROJECT_SOURCE_DIR}/resources/kovo.ico)

  add_custom_command(OUTPUT ${staged}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${arg_PROGRAM} -DCARDTOOL=$<TARGET_FILE:cardtool>
            -DSTRIP=${CMAKE_STRIP} -DSTAGE=${stage} -DVERSION=${PROJECT_VERSION}
            -DREADME_IN=${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
            -DDESCRIPTION=${PROJECT_SOURCE_DIR}/packaging/description.txt
            -DCOPYRIGHT=${PROJECT_SOURCE_DIR}/packaging/copyright
            -P ${PROJECT_SOURCE_DIR}/cmake/PackageWindowsStage.cmake
    DEPENDS ${arg_DEPENDS} cardtool ${PROJECT_SOURCE_DIR}/cmake/PackageWindowsStage.cmake
            ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${PROJECT_SOURCE_DIR}/packaging/description.txt
            ${PROJECT_SOURCE_DIR}/packaging/copyright
    COMMENT "Gathering the files of the Windows packages in ${stage}" VERBATIM)

  set(quad ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  add_custom_command(OUTPUT ${installer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_OUTPUT_DIR}
    COMMAND ${KOVO_MAKENSIS} -V2 -NOCD -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${quad}
            -DSTAGE=${stage} -DICON=${icon} -DPUBLISHER=${KOVO_PUBLISHER}
            "-DCOPYRIGHT=${KOVO_COPYRIGHT_NOTICE}" -DOUTFILE=${installer} ${nsi}
    DEPENDS ${staged} ${nsi} ${icon} ${PROJECT_SOURCE_DIR}/packaging/copyright
    COMMENT "Making the Windows installer ${installer}" VERBATIM)

  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_OUTPUT_DIR}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${base}
    WORKING_DIRECTORY ${work}
    DEPENDS ${staged}
    COMMENT "Making the portable zip ${zip}" VERBATIM)

  # One target for both: the gathered files are made once, never by two builds at a time.
  add_custom_target(${arg_TARGET_PREFIX}packages ALL DEPENDS ${installer} ${zip})
  set(${arg_TARGET_PREFIX}INSTALLER ${installer} PARENT_SCOPE)
  set(${arg_TARGET_PREFIX}ZIP ${zip} PARENT_SCOPE)
endfunction()

# The program's packages (the Windows build has the program: ui/).
if(TARGET kovo-card-generator)
  kovo_windows_packages(PROGRAM $<TARGET_FILE:kovo-card-generator> DEPENDS kovo-card-generator
                        OUTPUT_DIR ${PROJECT_BINARY_DIR}/packages TARGET_PREFIX kovo_windows_)
endif()
