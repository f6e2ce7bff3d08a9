# The browser build's libraries (emcmake): what scripts/build-web-deps.sh built for wasm from
# Debian's source packages, under the target names that Vr360Dependencies.cmake gives the
# native ones, so that src/CMakeLists.txt names the same targets on both platforms.
# VR360_WEB_DEPS is the dependencies' folder (build-web-deps.sh --print).
set(VR360_WEB_DEPS "" CACHE PATH "The wasm dependencies (scripts/build-web-deps.sh --print)")
if(NOT EXISTS "${VR360_WEB_DEPS}/done")
  message(FATAL_ERROR "vr360: no wasm dependencies in '${VR360_WEB_DEPS}'; scripts/build-web.sh builds them")
endif()
set(_web_prefix ${VR360_WEB_DEPS}/prefix)
# The libraries' headers as -I, ahead of emscripten's own system folders: those hold an SDL 1
# "SDL.h" that would otherwise be found first.
set(CMAKE_NO_SYSTEM_FROM_IMPORTED ON)
find_package(Threads REQUIRED)
# Threads are web workers on a SharedArrayBuffer heap: every object is compiled for them. C++
# exceptions are off in emscripten unless asked for. libc++ 13 has its coroutines in
# std::experimental, which engine/StdCompat.h maps to std; clang warns at each coroutine. A
# task's awaiter that hands over to another coroutine is a tail call: wasm's tail calls
# (Chromium 112 and later, node 20).
add_compile_options(-pthread -fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-pthread -fexceptions -mtail-call)

# vr360_web_library(TARGET [INCLUDES dir...] [LIBS lib...]): an imported interface target of
# the prefix's headers and static libraries.
function(vr360_web_library target)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(includes ${_web_prefix}/include)
  foreach(dir ${ARG_INCLUDES})
    list(APPEND includes ${_web_prefix}/include/${dir})
  endforeach()
  set(libs)
  foreach(lib ${ARG_LIBS})
    if(TARGET ${lib})
      list(APPEND libs ${lib})
    else()
      list(APPEND libs ${_web_prefix}/lib/lib${lib}.a)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

vr360_web_library(glm::glm)
vr360_web_library(nlohmann_json::nlohmann_json)
vr360_web_library(PkgConfig::ZLIB LIBS z)
vr360_web_library(PkgConfig::PNG LIBS png16 PkgConfig::ZLIB)
vr360_web_library(PkgConfig::TURBOJPEG LIBS turbojpeg)
vr360_web_library(PkgConfig::LIBZIP LIBS zip PkgConfig::ZLIB)
vr360_web_library(PkgConfig::FREETYPE INCLUDES freetype2 LIBS freetype PkgConfig::PNG)
vr360_web_library(PkgConfig::SDL2 INCLUDES SDL2 LIBS SDL2)
vr360_web_library(PkgConfig::SDL2_MIXER INCLUDES SDL2 LIBS SDL2_mixer PkgConfig::SDL2)
# WebGL 2 is OpenGL ES 3.0: the GL headers of emscripten's system folder, where the native build
# loads its functions through libepoxy (cmake/web/include/epoxy/gl.h).
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::EPOXY PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/cmake/web/include)
# What the browser provides itself, through the web backends of src/: the network (fetch), the
# movies (a <video> element) and the fonts (shipped with the page).
foreach(target PkgConfig::CURL PkgConfig::MPV PkgConfig::FONTCONFIG)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
endforeach()
