# Run by CPack twice (cmake/Package.cmake names it as a pre- and a post-build script):
#  - before the package is made, every ELF file of the staging tree gives its debug symbols to a
#    file named after its build ID, and is stripped as Debian strips (the unneeded symbols and the
#    .comment and .note sections, which say only which compiler made it);
#  - after, those files become the package NAME-dbgsym (a .ddeb beside the .deb), which debuggers
#    find through /usr/lib/debug/.build-id.
# CPack's own debug-symbol package is not used: its md5sums name the build machine's paths and
# it lacks the doc folder Debian's tools expect.
set(root ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_NAME}-dbgsym-root)
set(name ${CPACK_PACKAGE_NAME}-dbgsym)

if(NOT CPACK_PACKAGE_FILES)
  file(REMOVE_RECURSE ${root})
  find_program(objcopy NAMES objcopy REQUIRED)
  find_program(readelf NAMES readelf REQUIRED)
  file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
  set(build_ids)
  foreach(f IN LISTS staged)
    file(READ ${f} magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46" OR IS_SYMLINK ${f})
      continue()
    endif()
    execute_process(COMMAND ${readelf} -n ${f} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
    if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
      message(FATAL_ERROR "${f} has no build ID, so its debug symbols could not be found")
    endif()
    list(APPEND build_ids ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
    set(debug ${root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
    get_filename_component(folder ${debug} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${objcopy} --only-keep-debug --compress-debug-sections ${f} ${debug}
                    COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD ${debug} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    execute_process(COMMAND ${objcopy} --strip-unneeded --remove-section=.comment --remove-section=.note
                            --add-gnu-debuglink=${debug} ${f}
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  file(WRITE ${root}.build-ids "${build_ids}")
  return()
endif()

# After: the .ddeb, written where CPack puts the .deb.
file(READ ${root}.build-ids build_ids)
if(NOT build_ids)
  return()
endif()
find_program(dpkg_deb NAMES dpkg-deb REQUIRED)
find_program(dpkg NAMES dpkg REQUIRED)
execute_process(COMMAND ${dpkg} --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY ${root}/DEBIAN ${root}/usr/share/doc)
file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${root}/usr/share/doc/${name} SYMBOLIC)

file(GLOB_RECURSE debug_files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/lib/debug/*)
set(md5sums "")
set(size 0)
foreach(f IN LISTS debug_files)
  file(MD5 ${root}/${f} sum)
  string(APPEND md5sums "${sum}  ${f}\n")
  file(SIZE ${root}/${f} bytes)
  math(EXPR size "${size} + (${bytes} + 1023) / 1024")
endforeach()
file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
string(REPLACE ";" " " build_ids "${build_ids}")
file(WRITE ${root}/DEBIAN/control
"Package: ${name}
Source: ${CPACK_PACKAGE_NAME}
Version: ${CPACK_PACKAGE_VERSION}
Architecture: ${arch}
Maintainer: ${CPACK_DEBIAN_PACKAGE_MAINTAINER}
Installed-Size: ${size}
Depends: ${CPACK_PACKAGE_NAME} (= ${CPACK_PACKAGE_VERSION})
Section: debug
Priority: optional
Description: debug symbols for ${CPACK_PACKAGE_NAME}
Build-Ids: ${build_ids}
")
file(CHMOD ${root}/DEBIAN/control ${root}/DEBIAN/md5sums PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(ddeb ${CPACK_PACKAGE_DIRECTORY}/${name}_${CPACK_PACKAGE_VERSION}_${arch}.ddeb)
execute_process(COMMAND ${dpkg_deb} --root-owner-group -Zxz --build ${root} ${ddeb}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Debug symbols: ${ddeb}")
