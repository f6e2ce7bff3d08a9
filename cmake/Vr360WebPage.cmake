# The browser build's page in build-web/web/: index.html (cmake/web/shell.html, the page's own;
# emscripten's HTML output minifies its template, which crashes at -O2 in 3.1.6), vr360.js and
# vr360.wasm (the app: threads on SharedArrayBuffer, C++ exceptions, WebGL 2, the browser's
# fetch), and vr360.data, the files the app reads, preloaded into its file system: the assets
# at /assets and the fonts at /fonts (the desktop's fonts from their Debian packages).
#
# The CJK font is 5.2 MB: the data holds only its subset for the app's own texts (every source
# file and text asset, so nothing the app itself says lacks a glyph), made here with Debian's
# fonttools; the whole font lies beside the page in fonts/, fetched when a catalogue text needs a
# glyph the subset lacks (src/engine/text/web/PageFonts.cpp).
set(_web_out ${CMAKE_BINARY_DIR}/web)
file(MAKE_DIRECTORY ${_web_out})
set_target_properties(vr360 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_web_out} SUFFIX ".js")
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/engine/AssetPaths.cpp DIRECTORY ${CMAKE_SOURCE_DIR}/src
  PROPERTIES COMPILE_DEFINITIONS "VR360_BUILD_ASSETS_DIR=\"/assets\"")

set(_cjk_font /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
find_program(VR360_PYFTSUBSET pyftsubset)
if(NOT VR360_PYFTSUBSET)
  message(FATAL_ERROR "pyftsubset is missing: install fonttools (scripts/packages/build.list)")
endif()
file(GLOB_RECURSE _app_text_files CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/assets/*.txt)
list(SORT _app_text_files)
string(REPLACE ";" "\n" _app_text_lines "${_app_text_files}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/web-fonts/app-text-files.txt CONTENT "${_app_text_lines}\n")
set(_cjk_subset ${CMAKE_BINARY_DIR}/web-fonts/wqy-microhei-subset.ttf)
add_custom_command(OUTPUT ${_cjk_subset}
  COMMAND ${CMAKE_COMMAND} -DLIST=${CMAKE_BINARY_DIR}/web-fonts/app-text-files.txt
          -DOUT=${CMAKE_BINARY_DIR}/web-fonts/app-texts.txt -P ${CMAKE_SOURCE_DIR}/cmake/web/AppTexts.cmake
  # The first face of the collection (WenQuanYi Micro Hei), every character of the app's texts.
  COMMAND ${VR360_PYFTSUBSET} ${_cjk_font} --font-number=0 --text-file=${CMAKE_BINARY_DIR}/web-fonts/app-texts.txt
          --output-file=${_cjk_subset}.new
  COMMAND ${CMAKE_COMMAND} -E rename ${_cjk_subset}.new ${_cjk_subset}
  DEPENDS ${_app_text_files} ${_cjk_font} ${CMAKE_SOURCE_DIR}/cmake/web/AppTexts.cmake
  COMMENT "Making the CJK font's subset for the app's texts"
  VERBATIM)
add_custom_command(OUTPUT ${_web_out}/fonts/wqy-microhei.ttc
  COMMAND ${CMAKE_COMMAND} -E copy ${_cjk_font} ${_web_out}/fonts/wqy-microhei.ttc
  DEPENDS ${_cjk_font}
  VERBATIM)
add_custom_target(vr360_web_fonts DEPENDS ${_cjk_subset} ${_web_out}/fonts/wqy-microhei.ttc)
add_dependencies(vr360 vr360_web_fonts)

set(_web_fonts
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
  ${_cjk_subset})
# SHELL: keeps each option with its value (CMake folds repeated options into one).
set(_web_files "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets")
foreach(font ${_web_fonts})
  get_filename_component(name ${font} NAME)
  list(APPEND _web_files "SHELL:--preload-file ${font}@/fonts/${name}")
endforeach()

# A list setting in a file: its "$" would not pass the shell and ninja intact.
file(WRITE ${CMAKE_BINARY_DIR}/web-library-functions.json "[\"$dynCall\"]\n")
target_link_options(vr360 PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sFETCH=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  # The app's worker threads (HTTP, jobs, thumbnails, installs) start from a pool made before
  # main: a thread started later would wait for the browser's next turn.
  -sPTHREAD_POOL_SIZE=12
  -sEXIT_RUNTIME=0
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/cmake/web/pre.js"
  # 3.1.6's socket calls need these two from libc without asking for them, and SDL's audio
  # calls dynCall from its JavaScript.
  -sEXPORTED_FUNCTIONS=_main,_htons,_ntohs
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-functions.json
  ${_web_files})
set_property(TARGET vr360 APPEND PROPERTY LINK_DEPENDS ${_web_fonts} ${CMAKE_SOURCE_DIR}/cmake/web/pre.js)

configure_file(${CMAKE_SOURCE_DIR}/cmake/web/shell.html ${_web_out}/index.html COPYONLY)
# The page's movie player (the <video> side of src/engine/media/web/PageMovies.cpp), which the
# page loads itself; it ships with the wasm whose calls it answers, not with the native build's
# web parts.
configure_file(${CMAKE_SOURCE_DIR}/src/engine/media/web/vr360-movies.js ${_web_out}/vr360-movies.js COPYONLY)
# The page's glue, which index.html loads before the app (its settings, back button, sensors).
configure_file(${CMAKE_SOURCE_DIR}/web/vr360-web.js ${_web_out}/vr360-web.js COPYONLY)
# The page's storage (its data directory, the installed files' bytes), loaded before the app.
configure_file(${CMAKE_SOURCE_DIR}/web/vr360-storage.js ${_web_out}/vr360-storage.js COPYONLY)
