#pragma once
// MovieSphereProbe: reads a movie's own stereo and spherical metadata (MovieSphereMetadata)
// from its container's header, before the player opens it, so that the sphere is laid out
// before the first frame shows. A local file or an http(s) stream, opened with the protocols
// the player itself would use (VideoSource); only the header is read (an MP4 whose index lies
// at the end is read there with a range request).
//
// Threads: a worker (it blocks on the file or the network): never the main thread. `stop` is
// checked while libavformat waits, so a probe whose scene is gone ends soon; a stream that
// stops sending ends after kProbeTimeoutSeconds.
// Failures: a file or stream that cannot be opened gives opened = false and the reason; the
// metadata then states nothing. Nothing here throws. On platforms whose movie player reads no
// container itself (the browser) every probe states nothing, with opened = false.

#include "engine/StdCompat.h"
#include <string>

#include "engine/media/MovieSphereMetadata.h"

namespace vr360 {

struct MovieSphereProbe {
    bool opened = false;
    std::string error;  // why not, when not opened
    MovieSphereMetadata metadata;
};

inline constexpr int kProbeTimeoutSeconds = 15;

// `target` and `protocols` as VideoSourceCheck gives them; `shown` is the target as errors may
// show it.
MovieSphereProbe ProbeMovieSphere(const std::string& target, const std::string& protocols, const std::string& shown,
                                  std::stop_token stop = {});

}  // namespace vr360
