# The assets the programs find at run time, staged in the build tree, and the install layout:
#   bin/vr360, bin/vr360-server
#   share/vr360/                      the assets (help and licence texts, icons)
#   share/vr360/web/                  the browser's parts of the web app (web/: manifest, service
#                                     worker, page glue) and its icons, drawn here; the browser
#                                     build (scripts/build-web.sh) adds the page and its wasm
#   share/applications/vr360.desktop  the desktop entry
#   share/icons/hicolor/256x256/apps/vr360.png
# and a Debian package of that layout through CPack (cpack -G DEB in the build directory).
include(GNUInstallDirs)

set(VR360_STAGED_ASSETS ${CMAKE_BINARY_DIR}/assets)
# The program looks next to itself first (an installed prefix) and then here (the build tree).
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/engine/AssetPaths.cpp DIRECTORY ${CMAKE_SOURCE_DIR}/src
  PROPERTIES COMPILE_DEFINITIONS "VR360_BUILD_ASSETS_DIR=\"${VR360_STAGED_ASSETS}\"")

# The icon is drawn by the project at build time.
add_executable(vr360_make_icon ${CMAKE_SOURCE_DIR}/src/app/icon/MakeIcon.cpp)
target_link_libraries(vr360_make_icon PRIVATE vr360_engine_render)
file(GLOB_RECURSE _asset_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/* ${CMAKE_SOURCE_DIR}/web/*)
set(_icon ${VR360_STAGED_ASSETS}/icons/vr360.png)
set(_web_icons ${VR360_STAGED_ASSETS}/web/icons)
add_custom_command(OUTPUT ${_icon} ${CMAKE_BINARY_DIR}/assets.stamp
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${VR360_STAGED_ASSETS}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/web ${VR360_STAGED_ASSETS}/web
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VR360_STAGED_ASSETS}/icons ${_web_icons}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:vr360_make_icon> ${_icon} 256
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:vr360_make_icon> ${_web_icons}/vr360-192.png 192
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:vr360_make_icon> ${_web_icons}/vr360-512.png 512
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/assets.stamp
  DEPENDS ${_asset_sources} vr360_make_icon
  COMMENT "Staging the assets and drawing the icon")
add_custom_target(vr360_assets ALL DEPENDS ${_icon} ${CMAKE_BINARY_DIR}/assets.stamp)
add_dependencies(vr360 vr360_assets)
add_dependencies(vr360-server vr360_assets)

install(TARGETS vr360 vr360-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${VR360_STAGED_ASSETS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vr360)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/vr360.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

# The package's dependencies: the runtime libraries and fonts of scripts/packages/runtime.list
# (for a -dev line, the library package named beside it; a -dev package alone is compiled in).
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/packages/runtime.list _runtime_lines)
set(_depends)
foreach(_line ${_runtime_lines})
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "" OR _line MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
  list(LENGTH _fields _count)
  if(_count GREATER 1)
    list(GET _fields 1 _package)
  else()
    list(GET _fields 0 _package)
    if(_package MATCHES "-dev$")
      continue()
    endif()
  endif()
  list(APPEND _depends ${_package})
endforeach()
list(JOIN _depends ", " VR360_DEB_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vr360)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer for 360-degree movies, slideshows and virtual tours, with its catalogue server")
set(CPACK_PACKAGE_CONTACT "vr360 developers <vr360@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VR360_DEB_DEPENDS}")
include(CPack)
