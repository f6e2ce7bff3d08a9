#pragma once
// CheckOptions: the limits the publisher's check measures against, and its stop signal.
// Plain values; any thread.

#include <stop_token>

#include "engine/render/GpuContext.h"

namespace vr360::server::check {

struct CheckOptions {
    // The longest photo side the app shows unscaled: its texture cap (a GPU may allow less).
    int maxPhotoSide = GpuContext::kTextureSideCap;
    // Checked between files; a stopped check returns what it found so far.
    std::stop_token stop;
};

}  // namespace vr360::server::check
