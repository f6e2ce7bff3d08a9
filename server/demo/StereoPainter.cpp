/*
 * Draws lanterns at their depth for one eye and packs two eyes' pictures into a stereo frame.
 * Depth comes from EyeHeadingShift alone, which moves a lantern sideways in opposite directions
 * for the two eyes. PaintForEye works on full 360° pictures, and ComposeStereoFrame crops them
 * afterwards when the layout covers only the front.
 */
#include "server/demo/StereoPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vr360::server::demo {
namespace {

constexpr float kDegreesPerRadian = 57.2957795f;

// Copies `source`'s columns [x0, x0 + width) into `target` at (tx, ty).
void CopyColumns(const Raster& source, int x0, int width, Raster& target, int tx, int ty) {
    // Rows are copied whole and unclipped, so the caller must keep the column range inside the
    // source and the block inside the target.
    for (int y = 0; y < source.Height(); ++y)
        std::memcpy(&target.Bytes()[(static_cast<std::size_t>(ty + y) * target.Width() + tx) * 3],
                    &source.Bytes()[(static_cast<std::size_t>(y) * source.Width() + x0) * 3], static_cast<std::size_t>(width) * 3);
}

}  // namespace

float EyeHeadingShift(float distanceMeters, StereoEye eye) {
    // Half the eye distance over the distance, as an angle: about 1.83 degrees at 1 m, 0.23 at 8
    // m. The 0.1 m floor keeps zero out of the division.
    const float shift = std::atan(kEyeDistanceMeters * 0.5f / std::max(distanceMeters, 0.1f)) * kDegreesPerRadian;
    return eye == StereoEye::Left ? shift : -shift;
}

Raster PaintForEye(const Raster& background, const std::vector<DepthObject>& objects, StereoEye eye,
                   const TextPainter& text) {
    Raster raster = background;
    std::vector<const DepthObject*> order;
    for (const DepthObject& o : objects) order.push_back(&o);
    // Nearer lanterns must be painted last to cover farther ones; the stable sort keeps the given
    // order at equal distances.
    std::stable_sort(order.begin(), order.end(),
                     [](const DepthObject* a, const DepthObject* b) { return a->distanceMeters > b->distanceMeters; });
    const float pixelsPerDegree = raster.Width() / 360.0f;
    for (const DepthObject* o : order) {
        const float cx = ColumnOfHeading(o->headingDegrees + EyeHeadingShift(o->distanceMeters, eye), raster.Width());
        const float cy = RowOfElevation(o->elevationDegrees, raster.Height());
        // Angular radius turned into pixels: 0.25 m at 3 m is about 4.76 degrees, or 51 pixels in
        // a picture 3840 wide.
        const float r = std::atan(o->radiusMeters / o->distanceMeters) * kDegreesPerRadian * pixelsPerDegree;
        raster.Disc(cx, cy, r, o->colour);
        raster.Ring(cx, cy, r * 0.62f, std::max(1.0f, r / 10), Mix(o->colour, Rgb{255, 255, 255}, 0.6f));
        raster.Ring(cx, cy, r, std::max(1.0f, r / 8), Rgb{20, 20, 30});
        if (!o->label.empty()) {
            const int size = std::max(6, static_cast<int>(r * 0.45f));
            // Using the shifted cx gives the label the same disparity as its lantern, so both
            // appear at one depth.
            text.DrawCentred(raster, o->label, cx, cy + r + size * 1.1f, size, Rgb{255, 255, 255}, Rgb{0, 0, 0},
                             std::max(1, size / 10));
        }
    }
    return raster;
}

int EyePanoramaWidth(int frameWidth, const ContentLayout& layout) {
    // Undoes StereoMovieSettings: a 3840 frame with two front halves across gives 1920 per eye,
    // doubled to a 3840 panorama.
    const int eyeWidth = frameWidth / layout.EyesAcross();
    return layout.coverage == SphereCoverage::Front180 ? eyeWidth * 2 : eyeWidth;
}

Raster ComposeStereoFrame(const Raster& left, const Raster& right, const ContentLayout& layout) {
    const bool half = layout.coverage == SphereCoverage::Front180;
    const int eyeWidth = half ? left.Width() / 2 : left.Width();
    // In a 3840 picture the front half is columns 960 to 2879, centred on heading 0.
    const int x0 = half ? left.Width() / 4 : 0;  // heading -90 in a 360° picture
    Raster frame(eyeWidth * layout.EyesAcross(), left.Height() * layout.EyesDown());
    const EyeRegion l = layout.LeftEye(), r = layout.RightEye();
    // The regions' u and v are fractions of the frame, scaled here to the pixel where each eye's
    // block starts.
    CopyColumns(left, x0, eyeWidth, frame, static_cast<int>(l.u * frame.Width()), static_cast<int>(l.v * frame.Height()));
    if (layout.stereo != StereoLayout::Mono)
        CopyColumns(right, x0, eyeWidth, frame, static_cast<int>(r.u * frame.Width()), static_cast<int>(r.v * frame.Height()));
    return frame;
}

}  // namespace vr360::server::demo
