/*
 * Renders a movie in which one lantern approaches and recedes in front of still ones. The still
 * scene is painted once per eye, and the mover is then drawn over copies of those two pictures for
 * each frame the encoder asks for. The pair is packed into the plan's layout and converted to YUV.
 * StereoMovieSettings fixes the frame size from which the later steps work back to one eye's
 * width.
 */
#include "server/demo/StereoMovie.h"

#include <cmath>

namespace vr360::server::demo {
namespace {

constexpr float kPi = 3.14159265358979f;

// The mover's distance: from the farthest to the nearest and back, smoothly.
float MoverDistance(const StereoMoviePlan& plan, int frame, int frameCount) {
    // Dividing by frameCount - 1 puts the last frame at t = 1, back at the farthest distance; a
    // single frame stays at 0 instead of dividing by zero.
    const float t = frameCount > 1 ? static_cast<float>(frame) / (frameCount - 1) : 0.0f;
    // Nearness runs 0, 1, 0. With 1 m and 8 m, t = 0.25 gives 0.5, so the inverse is 0.125 + 0.875
    // * 0.5 = 0.5625, about 1.78 m.
    const float nearness = 0.5f - 0.5f * std::cos(2 * kPi * t);
    // Evenly in 1/distance, as disparity goes, so the approach looks steady.
    const float inverse = 1.0f / plan.farthestMeters + (1.0f / plan.nearestMeters - 1.0f / plan.farthestMeters) * nearness;
    return 1.0f / inverse;
}

struct EyeBackgrounds {
    Raster left, right;
};

// The still lanterns over the background, for each eye, once for the whole movie.
EyeBackgrounds StillPictures(const MovieSettings& settings, const StereoMoviePlan& plan, const TextPainter& text) {
    const int width = EyePanoramaWidth(settings.width, plan.layout);
    const Raster background = PaintPanorama(plan.background, width, width / 2, text);
    return {PaintForEye(background, plan.still, StereoEye::Left, text), PaintForEye(background, plan.still, StereoEye::Right, text)};
}

std::vector<DepthObject> MoverAt(const StereoMoviePlan& plan, int frame, int frameCount) {
    DepthObject mover = plan.mover;
    mover.distanceMeters = MoverDistance(plan, frame, frameCount);
    return {mover};
}

}  // namespace

MovieSettings StereoMovieSettings(const StereoMoviePlan& plan, int eyeWidth, int framesPerSecond, int frameCount) {
    const int eyeHeight = eyeWidth / 2;
    // A front half keeps the full height but half the columns: eyeWidth 3840 gives 1920 x 1920 per
    // eye.
    const int pictureWidth = plan.layout.coverage == SphereCoverage::Front180 ? eyeWidth / 2 : eyeWidth;
    return {pictureWidth * plan.layout.EyesAcross(), eyeHeight * plan.layout.EyesDown(), framesPerSecond, frameCount};
}

Raster StereoMovieStill(const MovieSettings& settings, const StereoMoviePlan& plan, const TextPainter& text) {
    const EyeBackgrounds stills = StillPictures(settings, plan, text);
    return PaintForEye(stills.left, MoverAt(plan, 0, settings.frameCount), StereoEye::Left, text);
}

bool WriteStereoMovie(const std::filesystem::path& file, const MovieSettings& settings, const StereoMoviePlan& plan,
                      const TextPainter& text, const FrameProgress& progress, std::string& error) {
    const EyeBackgrounds stills = StillPictures(settings, plan, text);
    std::string paintError;
    auto paint = [&](int index, YuvFrame& frame) {
        const std::vector<DepthObject> mover = MoverAt(plan, index, settings.frameCount);
        const Raster composed = ComposeStereoFrame(PaintForEye(stills.left, mover, StereoEye::Left, text),
                                                   PaintForEye(stills.right, mover, StereoEye::Right, text), plan.layout);
        // The callback returns nothing, so a failed conversion is noted in paintError and encoding
        // carries on.
        if (std::optional<YuvImage> yuv = ToYuv420(composed, paintError)) BlitYuv(frame, *yuv, 0, 0);
    };
    // The file states its layout itself, as a stereo camera's does.
    if (!EncodeMp4(file, settings, paint, progress, error, plan.layout)) return false;
    // The encoder can succeed although a frame failed to convert, so that failure is reported
    // here.
    if (!paintError.empty()) {
        error = paintError;
        return false;
    }
    return true;
}

}  // namespace vr360::server::demo
