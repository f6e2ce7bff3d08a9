#include "engine/render/SoftwareGl.h"

#include <epoxy/gl.h>

#include <string>

namespace vr360 {

bool IsSoftwareGl() {
    // By the names the CPU rasterisers give in GL_RENDERER.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    const std::string name = renderer;
    for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"}) {
        if (name.find(soft) != std::string::npos) return true;
    }
    return false;
}

}  // namespace vr360
