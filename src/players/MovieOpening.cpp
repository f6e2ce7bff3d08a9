/*
 * Prepares a movie in one job before the player gets it: it chooses where an HLS playlist starts,
 * reads the metadata of what was chosen, lays out the sphere and hands on the resulting source. If
 * the source is refused or the job fails, the player gets the source as it was given.
 */
#include "players/MovieOpening.h"

#include "core/AppObject.h"
#include "engine/Log.h"
#include "engine/media/HlsPlaylist.h"
#include "engine/media/MovieSphereProbe.h"
#include "engine/media/VideoSource.h"
#include "engine/render/GpuContext.h"
#include "engine/tasks/JobRunner.h"
#include "players/SphereLayout.h"

namespace vr360 {

bool MovieOpening::Needed(const std::string& source, const LayoutReading& reading) {
    return reading.LeavesAnythingOpen() || IsHlsPlaylistSource(source);
}

void MovieOpening::Start() { StartTask("OpenMovie", Open()); }

Task MovieOpening::Open() {
    VideoPlayer* player = videoPlayer.Get();
    if (!player) co_return;
    std::string opened = source;
    // The same rules as the player's: a file inside the downloads directory, or http(s).
    const VideoSourceCheck check = CheckVideoSource(source, player->fileRoot);
    if (check.accepted) {
        struct Found {
            HlsStart start;
            MovieSphereProbe probe;
        };
        // The job gets copies, and the texture limit is asked for here, so the worker uses neither
        // this object nor the GPU context.
        auto read = [target = check.target, protocols = check.protocols, shown = check.shown, metadata = readMetadata,
                     playlist = IsHlsPlaylistSource(source), maxWidth = GpuContext::MaxTextureSize()](std::stop_token stop) {
            // The start defaults to the checked target, so a source that is no playlist passes
            // through unchanged. The playlist choice must come before the probe, which reads the
            // target it leaves.
            Found found{{target, {}}, {}};
            if (playlist) found.start = ChooseHlsStart(target, protocols, shown, maxWidth, stop);
            if (metadata) found.probe = ProbeMovieSphere(found.start.target, protocols, shown, stop);
            return found;
        };
        auto job = RunJob(std::move(read), "movie opening");
        co_await job;
        if (job.Succeeded()) {
            const Found& found = job.Value();
            if (!found.start.note.empty()) Log::Info("movie: " + found.start.note);
            if (found.start.target != check.target) opened = check.stream ? found.start.target : "file://" + found.start.target;
            if (readMetadata) {
                const ContentLayout layout = LayoutOfMovie(AppObject::selectedContentDto().get(), found.probe);
                if (layout != appliedLayout) {
                    if (MeshRenderer* renderer = sphere.Get()) ApplySphereLayout(*renderer, layout);
                    appliedLayout = layout;
                }
            }
        }
    }
    mDone = true;
    if (VideoPlayer* p = videoPlayer.Get()) p->SetSource(opened);
}

}  // namespace vr360
