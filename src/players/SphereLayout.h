#pragma once
// SphereLayout: a content's layout (core/ContentLayout.h) on the players' sphere. Each eye's
// region of the sphere's texture is its own half of a stereo picture, and the hand-held view
// (Eye::Mono) sees the left eye's; a 180° picture is spread over the front half of the sphere
// only, so the back shows the camera's dark background. The regions belong to the material, so
// they stay when a photo or a movie frame replaces its texture.
//
// Threads: main thread only.

#include "core/ContentLayout.h"

namespace vr360 {

class ContentDto;
class MeshRenderer;

// The layout of `content` (none: mono 360). An unknown field value is logged once for the
// content, with the content's id, and plays as mono 360.
ContentLayout LayoutOfContent(const ContentDto* content);

// Puts `layout` on the sphere drawn by `sphere` (its own material; the mesh is replaced).
void ApplySphereLayout(MeshRenderer& sphere, const ContentLayout& layout);

}  // namespace vr360
