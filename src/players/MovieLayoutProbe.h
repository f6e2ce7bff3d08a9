#pragma once
// MovieLayoutProbe: lays out the movie player's sphere by the movie's own stereo and spherical
// metadata before the movie plays, for a content whose record leaves `stereoscopic` or
// `dimention_type` empty. At its start step it reads the metadata of `source` on the job
// runner (engine/media/MovieSphereProbe), puts the resulting layout on `sphere` when it differs
// from `appliedLayout` (the record's, which the sphere shows already), and only then hands
// `source` to `videoPlayer`, so no frame shows in the wrong layout. A source the player would
// refuse, or a movie whose metadata cannot be read, is handed on as it is: the player reports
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

class MovieLayoutProbe : public Behaviour {
    VR360_CLONEABLE(MovieLayoutProbe)
public:
    Ref<VideoPlayer> videoPlayer;
    Ref<MeshRenderer> sphere;
    std::string source;
    ContentLayout appliedLayout;

    // The layout is on the sphere and the player has its source.
    bool Done() const { return mDone; }
    const ContentLayout& Layout() const { return appliedLayout; }

    void VisitRefs(RefVisitor& visit) override {
        visit(videoPlayer);
        visit(sphere);
    }
    void Start() override;

private:
    Task Probe();
    bool mDone = false;
};

}  // namespace vr360
