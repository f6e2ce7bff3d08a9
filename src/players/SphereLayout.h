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
struct MovieSphereProbe;

// What the record of `content` says (none: every field left open), without a log line.
LayoutReading ReadingOfContent(const ContentDto* content);

// The layout of `content` (none: mono 360). An unknown field value is logged once for the
// content, with the content's id, and plays as mono 360.
ContentLayout LayoutOfContent(const ContentDto* content);

// The layout of a movie of `content` whose own metadata `probe` read: what the record states,
// and for each field it leaves empty what the movie says. One log line says what the movie's
// metadata decided, or what it states that the app cannot show, or why it could not be read.
ContentLayout LayoutOfMovie(const ContentDto* content, const MovieSphereProbe& probe);

// Puts `layout` on the sphere drawn by `sphere` (its own material; for 180° the mesh is
// replaced). The sphere is a whole one (MakePlayerSphere's), or one laid out before whose
// coverage `layout` keeps or narrows: a 180° sphere is not widened again.
void ApplySphereLayout(MeshRenderer& sphere, const ContentLayout& layout);

}  // namespace vr360
