# The help and licence-notice pages' texts, built into vr360_scenes: each text file becomes a
# string constant of a generated source file, regenerated when the file changes. The browser
# build's licence page also credits what only the page compiles in (page-notices.txt), among the
# other notices, before the licences' texts.
set(_pages_out ${CMAKE_BINARY_DIR}/generated/scenes/MenuPageTexts.cpp)
set(_pages_help ${CMAKE_SOURCE_DIR}/assets/help/help.txt)
set(_pages_license ${CMAKE_SOURCE_DIR}/assets/licenses/notices.txt)
set(_pages_page_license ${CMAKE_SOURCE_DIR}/assets/licenses/page-notices.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pages_help} ${_pages_license}
  ${_pages_page_license})
file(READ ${_pages_help} _help_text)
file(READ ${_pages_license} _license_text)
if(EMSCRIPTEN)
  file(READ ${_pages_page_license} _page_license_text)
  string(FIND "${_license_text}" "\nTHE MIT LICENCE\n" _licences_at)
  if(_licences_at LESS 0)
    message(FATAL_ERROR "notices.txt has no \"THE MIT LICENCE\" heading to put the page's notices before")
  endif()
  string(SUBSTRING "${_license_text}" 0 ${_licences_at} _notices_part)
  string(SUBSTRING "${_license_text}" ${_licences_at} -1 _licences_part)
  set(_license_text "${_notices_part}\n${_page_license_text}${_licences_part}")
endif()
file(WRITE ${_pages_out}.in
  "#include \"scenes/MenuPageTexts.h\"\n\nnamespace vr360 {\n\n"
  "const char* const kHelpPageText = R\"vr360page(${_help_text})vr360page\";\n\n"
  "const char* const kLicensePageText = R\"vr360page(${_license_text})vr360page\";\n\n"
  "}  // namespace vr360\n")
configure_file(${_pages_out}.in ${_pages_out} COPYONLY)
target_sources(vr360_scenes PRIVATE ${_pages_out})
