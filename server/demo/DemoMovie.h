#pragma once
// DemoMovie: the demo's 360 movie. A dusk harbour panorama in which an orange buoy drifts from
// west (heading -60) to east (+60) over the whole movie, low on the water in front of the
// viewer, and a counter on the water under north shows the second (0, 1, 2, ...). When the
// movie loops the buoy jumps back and the counter starts at 0 again: motion and looping show.
// Any thread; blocks until the file is written.

#include <filesystem>
#include <functional>
#include <string>

#include "server/demo/MovieEncoder.h"
#include "server/demo/PanoramaPainter.h"
#include "server/demo/TextPainter.h"

namespace vr360::server::demo {

bool WriteDemoMovie(const std::filesystem::path& file, const MovieSettings& settings, const PanoramaTheme& background,
                    const TextPainter& text, const FrameProgress& progress, std::string& error);

// The movie's first frame as a picture (for its card's thumbnail).
Raster DemoMovieStill(const MovieSettings& settings, const PanoramaTheme& background, const TextPainter& text);

}  // namespace vr360::server::demo
