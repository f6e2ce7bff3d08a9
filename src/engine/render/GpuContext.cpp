#include "engine/render/GpuContext.h"

#include <algorithm>

namespace vr360 {

std::uint64_t GpuContext::Begin(int maxTextureSize) {
    sAlive = true;
    sGpuMaxTextureSize = maxTextureSize;
    return ++sGeneration;
}

void GpuContext::End() {
    sAlive = false;
    sGpuMaxTextureSize = 0;
}

int GpuContext::MaxTextureSize() {
    if (sOverrideMaxTextureSize > 0) return sOverrideMaxTextureSize;
    if (sAlive && sGpuMaxTextureSize > 0) return std::min(sGpuMaxTextureSize, kTextureSideCap);
    return kTextureSideCap;
}

void GpuContext::OverrideMaxTextureSize(int side) { sOverrideMaxTextureSize = side; }

}  // namespace vr360
