#pragma once
// The browser build's stand-in for libepoxy's header: WebGL 2 through emscripten's OpenGL ES 3.0
// headers, whose functions the page links directly.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
