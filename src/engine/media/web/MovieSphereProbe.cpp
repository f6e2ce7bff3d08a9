#include "engine/media/MovieSphereProbe.h"

// The browser's <video> element reads the container itself and tells the page nothing of its
// stereo or spherical metadata: the catalogue's layout alone decides there.

namespace vr360 {

MovieSphereProbe ProbeMovieSphere(const std::string&, const std::string&, const std::string&, std::stop_token) {
    MovieSphereProbe probe;
    probe.error = "the browser's movie player reads no movie metadata";
    return probe;
}

HlsStart ChooseHlsStart(const std::string& target, const std::string&, const std::string&, int, std::stop_token) {
    return {target, "the browser's player chooses the rendition"};
}

}  // namespace vr360
