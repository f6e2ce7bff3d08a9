#pragma once
// LayoutCheck: whether a picture's proportions fit the layout its content declares
// (core/ContentLayout.h). An eye's picture of a 360° content is 2:1, of a 180° content 1:1; a
// stereo frame holds two of them, one above the other or side by side. Some cameras write
// stereo frames at half size, each eye squeezed to half its width (side-by-side) or height
// (top-bottom), so that the whole frame has one eye's proportions: the app shows them
// stretched back, with half the detail, so they are a warning, as is a mono 360° picture that
// is not 2:1 (it has always played, stretched); any other misfit is an error (the picture would
// show distorted, or one eye would see the other's half).
//
// Plain functions; any thread.

#include <optional>
#include <string>

#include "core/ContentLayout.h"
#include "server/check/CheckReport.h"

namespace vr360::server::check {

struct LayoutMisfit {
    Severity severity = Severity::Error;
    std::string message;
};

// None when a `width` × `height` frame fits `layout`.
std::optional<LayoutMisfit> CheckLayoutFit(const ContentLayout& layout, int width, int height);

}  // namespace vr360::server::check
