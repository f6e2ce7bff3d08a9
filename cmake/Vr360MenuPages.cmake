# The help and licence-notice pages' texts, built into vr360_scenes: each text file becomes a
# string constant of a generated source file, regenerated when the file changes.
set(_pages_out ${CMAKE_BINARY_DIR}/generated/scenes/MenuPageTexts.cpp)
set(_pages_help ${CMAKE_SOURCE_DIR}/assets/help/help.txt)
set(_pages_license ${CMAKE_SOURCE_DIR}/assets/licenses/notices.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pages_help} ${_pages_license})
file(READ ${_pages_help} _help_text)
file(READ ${_pages_license} _license_text)
file(WRITE ${_pages_out}.in
  "#include \"scenes/MenuPageTexts.h\"\n\nnamespace vr360 {\n\n"
  "const char* const kHelpPageText = R\"vr360page(${_help_text})vr360page\";\n\n"
  "const char* const kLicensePageText = R\"vr360page(${_license_text})vr360page\";\n\n"
  "}  // namespace vr360\n")
configure_file(${_pages_out}.in ${_pages_out} COPYONLY)
target_sources(vr360_scenes PRIVATE ${_pages_out})
