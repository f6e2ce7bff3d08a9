#pragma once
// EyeLayout: where the stereo display draws each eye on the screen, with which field of view,
// and which part of an eye's picture the lens shows clearly.
//
// Each eye takes its half of the screen's width; on a screen held upright that half would be a
// tall strip whose few degrees across cut off whatever stands left and right of the view, so an
// eye is at most kMaxEyeTallness times as tall as it is wide (square: the viewer's layouts
// spread as far across as up and down), centred vertically. An eye draws with
// the viewer profile's field of view, or with the narrower one its camera asks for
// (`Camera::viewerFieldOfView`: a list magnifies its cards so their texts can be read). The
// lens outline stays the profile's: a narrower field of view enlarges the picture inside it.
//
// The clear area is the eye's picture (its -1..1 square, which the lens pass shows inside the
// outline) less kClearInset of its half-size at every edge, where the lens blurs and bends most.
//
// Pure functions; any thread.

#include <glm/vec2.hpp>

#include "engine/render/Eye.h"
#include "engine/render/Screen.h"

namespace vr360 {

class Camera;
struct ViewerProfile;

inline constexpr float kMaxEyeTallness = 1.0f;
inline constexpr float kClearInset = 0.06f;

// The eye's viewport on a screen of `width` × `height` pixels (origin at the bottom left).
Rect EyeViewport(Eye eye, int width, int height);
// The vertical half-angle, in degrees, that the eyes draw `camera` with.
float EyeHalfFieldOfView(const Camera& camera, const ViewerProfile& profile);
// True when a point at `ndc` in an eye's picture (-1..1 each way) lies in the lens's clear area.
inline bool InLensClearArea(glm::vec2 ndc) {
    const float limit = 1.0f - kClearInset;
    return ndc.x >= -limit && ndc.x <= limit && ndc.y >= -limit && ndc.y <= limit;
}

}  // namespace vr360
