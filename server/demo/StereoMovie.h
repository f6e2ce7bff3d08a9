#pragma once
// StereoMovie: the demo's stereo movies (StereoPainter's scenes). The still lanterns stand
// where they are; one lantern comes from far away to arm's length and goes back again over the
// movie, so a viewer sees it come near. Frames are laid out as the plan's layout says, and the
// file states that layout in its own metadata (MovieEncoder), as a stereo camera's file does.
// Any thread; blocks until the file is written.

#include <filesystem>
#include <string>
#include <vector>

#include "core/ContentLayout.h"
#include "server/demo/MovieEncoder.h"
#include "server/demo/StereoPainter.h"

namespace vr360::server::demo {

struct StereoMoviePlan {
    std::string path;  // relative, e.g. "videos/garden-lanterns.mp4"
    ContentLayout layout;
    PanoramaTheme background;
    std::vector<DepthObject> still;
    DepthObject mover;             // its distance is farthest at the start and the end
    float nearestMeters = 1.0f;    // halfway through
    float farthestMeters = 8.0f;
};

// The frame size of `plan` for one eye's 360° picture `eyeWidth` wide (2:1).
MovieSettings StereoMovieSettings(const StereoMoviePlan& plan, int eyeWidth, int framesPerSecond, int frameCount);

bool WriteStereoMovie(const std::filesystem::path& file, const MovieSettings& settings, const StereoMoviePlan& plan,
                      const TextPainter& text, const FrameProgress& progress, std::string& error);

// The left eye's first frame as a 2:1 picture (for the card's thumbnail).
Raster StereoMovieStill(const MovieSettings& settings, const StereoMoviePlan& plan, const TextPainter& text);

}  // namespace vr360::server::demo
