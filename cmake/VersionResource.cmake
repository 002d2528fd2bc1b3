# kovo_version_resource(TARGET DESCRIPTION): gives a Windows executable a version resource with
# the project's version, so Explorer's properties and installers read the same number as
# cardtool --version and the Debian package.
enable_language(RC)
function(kovo_version_resource target description)
  set(KOVO_RC_NAME ${target})
  set(KOVO_RC_DESCRIPTION ${description})
  set(rc ${PROJECT_BINARY_DIR}/version-resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
