/*
 * Reads the movie's metadata in a job, lays out the sphere by it where that changes something, and
 * only then gives the player its source. A refused source or a failed job still runs on to that
 * last step, with the layout left alone.
 */
#include "players/MovieLayoutProbe.h"

#include "core/AppObject.h"
#include "engine/media/MovieSphereProbe.h"
#include "engine/media/VideoSource.h"
#include "engine/tasks/JobRunner.h"
#include "players/SphereLayout.h"

namespace vr360 {

void MovieLayoutProbe::Start() { StartTask("ProbeMovieLayout", Probe()); }

Task MovieLayoutProbe::Probe() {
    VideoPlayer* player = videoPlayer.Get();
    if (!player) co_return;
    // The same rules as the player's: a file inside the downloads directory, or http(s).
    const VideoSourceCheck check = CheckVideoSource(source, player->fileRoot);
    if (check.accepted) {
        auto read = [target = check.target, protocols = check.protocols, shown = check.shown](std::stop_token stop) {
            return ProbeMovieSphere(target, protocols, shown, std::move(stop));
        };
        auto job = RunJob(std::move(read), "movie metadata");
        co_await job;
        if (job.Succeeded()) {
            const ContentLayout layout = LayoutOfMovie(AppObject::selectedContentDto.get(), job.Value());
            if (layout != appliedLayout) {
                if (MeshRenderer* renderer = sphere.Get()) ApplySphereLayout(*renderer, layout);
                appliedLayout = layout;
            }
        }
    }
    mDone = true;
    // The player is looked up again because the object behind the reference may have gone while
    // the task waited.
    if (VideoPlayer* p = videoPlayer.Get()) p->SetSource(source);
}

}  // namespace vr360
