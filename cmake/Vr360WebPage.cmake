# The browser build's page in build-web/web/: index.html (cmake/web/shell.html, the page's own;
# emscripten's HTML output minifies its template, which crashes at -O2 in 3.1.6), vr360.js and
# vr360.wasm (the app: threads on SharedArrayBuffer, C++ exceptions, WebGL 2, the browser's
# fetch), and vr360.data, the files the app reads, preloaded into its file system: the assets
# at /assets and the fonts at /fonts (the desktop's fonts from their Debian packages).
set(_web_out ${CMAKE_BINARY_DIR}/web)
file(MAKE_DIRECTORY ${_web_out})
set_target_properties(vr360 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_web_out} SUFFIX ".js")
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/engine/AssetPaths.cpp DIRECTORY ${CMAKE_SOURCE_DIR}/src
  PROPERTIES COMPILE_DEFINITIONS "VR360_BUILD_ASSETS_DIR=\"/assets\"")

set(_web_fonts
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
  /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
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
