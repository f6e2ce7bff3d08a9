#pragma once
// MovieOpening: what the movie player does before it opens a movie that needs it. For an HLS
// master playlist it picks the rendition this device can draw (no wider than its texture
// limit, engine/media/HlsPlaylist.h) and opens that one's playlist; for a content whose record
// leaves `stereoscopic` or `dimention_type` empty (`readMetadata`) it lays out the sphere by the
// movie's own stereo and spherical metadata. At its start step it does both on the job runner
// (engine/media/MovieSphereProbe), puts the resulting layout on `sphere` when it differs from
// `appliedLayout` (the record's, which the sphere shows already), and only then hands the
// source to `videoPlayer`, so no frame shows in the wrong layout. A source the player would
// refuse, a playlist or movie that cannot be read, is handed on as it is: the player reports
// its own errors, and the record's layout plays.
//
// Threads: main thread; the probe runs on a worker and owns copies of what it reads. Leaving
// the scene cancels the probe (it ends within a moment on the worker) and nothing is applied.

#include <string>

#include "core/ContentLayout.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class MovieOpening : public Behaviour {
    VR360_CLONEABLE(MovieOpening)
public:
    Ref<VideoPlayer> videoPlayer;
    Ref<MeshRenderer> sphere;
    std::string source;
    bool readMetadata = false;
    ContentLayout appliedLayout;

    // Whether a player of `source` for a record that reads as `reading` needs this step.
    static bool Needed(const std::string& source, const LayoutReading& reading);

    // The layout is on the sphere and the player has its source (the chosen rendition's).
    bool Done() const { return mDone; }
    const ContentLayout& Layout() const { return appliedLayout; }

    void VisitRefs(RefVisitor& visit) override {
        visit(videoPlayer);
        visit(sphere);
    }
    void Start() override;

private:
    Task Open();
    bool mDone = false;
};

}  // namespace vr360
