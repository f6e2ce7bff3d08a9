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

// Where an HLS master playlist starts: `target` is read (at most kMaxPlaylistBytes, with the
// same protocols, stop and time-out as the probe) and, when it lists renditions, the one a
// device whose textures are at most `maxWidth` wide draws (engine/media/HlsPlaylist.h) is
// chosen. Anything else (a media playlist, a movie, a playlist that cannot be read) starts as
// it is, with the reason in `note`. In the browser the page's player chooses itself: `target`
// as it is.
struct HlsStart {
    std::string target;  // the chosen rendition's playlist, or `target` as it was
    std::string note;    // what was chosen and why, for the log
};
inline constexpr std::size_t kMaxPlaylistBytes = std::size_t{1} << 20;
HlsStart ChooseHlsStart(const std::string& target, const std::string& protocols, const std::string& shown, int maxWidth,
                        std::stop_token stop = {});

}  // namespace vr360
