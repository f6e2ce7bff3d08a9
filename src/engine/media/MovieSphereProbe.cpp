/*
 * Reads just enough of a movie or playlist through libavformat to tell how the picture lies on the
 * sphere, or which rendition to play. ProbeMovieSphere opens the container and hands one video
 * stream to SphereMetadataOf; ChooseHlsStart fetches the playlist's text and leaves parsing and
 * choice to the HlsPlaylist functions. Both block the calling thread, limit the protocols through
 * OpenOptions and pass an Interrupt, so that a stop request or the deadline ends the wait.
 */
#include "engine/media/MovieSphereProbe.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

#include "engine/media/HlsPlaylist.h"
#include "engine/media/LibavSphereMetadata.h"

namespace vr360 {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The part of the whole a 0.32 fixed-point bound leaves out.
double Fraction(std::uint32_t bound) { return static_cast<double>(bound) / 4294967296.0; }

// libavformat keeps only a pointer to this, so it must outlive each call that may wait; both users
// hold it on their stack.
struct Interrupt {
    std::stop_token stop;
    std::chrono::steady_clock::time_point deadline;
};

// libavformat polls this while it blocks; a non-zero result makes the waiting call give up with an
// error.
int Interrupted(void* opaque) {
    const auto* interrupt = static_cast<const Interrupt*>(opaque);
    return interrupt->stop.stop_requested() || std::chrono::steady_clock::now() > interrupt->deadline ? 1 : 0;
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// Probes may run on several workers at once, so the set-up is guarded to happen once.
void InitNetwork() {
    static std::once_flag network;
    std::call_once(network, [] { avformat_network_init(); });
}

// The caller frees the result, also after an open call, which leaves the options it did not use in
// it.
AVDictionary* OpenOptions(const std::string& protocols) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocols.c_str(), 0);
    // rw_timeout counts microseconds: 15 seconds become 15000000.
    av_dict_set(&options, "rw_timeout", std::to_string(kProbeTimeoutSeconds * 1000000LL).c_str(), 0);
    return options;
}

}  // namespace

MovieSphereMetadata SphereMetadataOf(const AVStream& stream) {
    MovieSphereMetadata metadata;
    // The side data functions take a non-const stream but only read it.
    AVStream* readable = const_cast<AVStream*>(&stream);
    // The pointer is null when the stream carries no such data, and the field then stays Unstated.
    if (const auto* stereo = reinterpret_cast<const AVStereo3D*>(av_stream_get_side_data(readable, AV_PKT_DATA_STEREO3D, nullptr))) {
        switch (stereo->type) {
            case AV_STEREO3D_2D: metadata.stereo = MovieSphereMetadata::Stereo::Mono; break;
            case AV_STEREO3D_TOPBOTTOM: metadata.stereo = MovieSphereMetadata::Stereo::TopBottom; break;
            case AV_STEREO3D_SIDEBYSIDE: metadata.stereo = MovieSphereMetadata::Stereo::SideBySide; break;
            default:
                metadata.stereo = MovieSphereMetadata::Stereo::Other;
                metadata.otherStereo = av_stereo3d_type_name(stereo->type);
                break;
        }
        metadata.rightEyeFirst = (stereo->flags & AV_STEREO3D_FLAG_INVERT) != 0;
    }
    if (const auto* sphere =
            reinterpret_cast<const AVSphericalMapping*>(av_stream_get_side_data(readable, AV_PKT_DATA_SPHERICAL, nullptr))) {
        switch (sphere->projection) {
            case AV_SPHERICAL_EQUIRECTANGULAR:
            case AV_SPHERICAL_EQUIRECTANGULAR_TILE:
                // The demuxers give a picture that covers part of the sphere (a 180° one: a
                // quarter left out on each side) as a tile of the whole with its bounds.
                metadata.projection = MovieSphereMetadata::Projection::Equirectangular;
                // The bounds are shares of 2^32: a 180° picture has 1073741824 on the left and on
                // the right, a quarter each, so 360 * (1 - 0.25 - 0.25) = 180. Bounds of 0 leave
                // the full 360.
                metadata.coverageDegrees = 360.0 * (1.0 - Fraction(sphere->bound_left) - Fraction(sphere->bound_right));
                metadata.coverageDownDegrees = 180.0 * (1.0 - Fraction(sphere->bound_top) - Fraction(sphere->bound_bottom));
                break;
            default:
                metadata.projection = MovieSphereMetadata::Projection::Other;
                metadata.otherProjection = av_spherical_projection_name(sphere->projection);
                break;
        }
    }
    return metadata;
}

MovieSphereProbe ProbeMovieSphere(const std::string& target, const std::string& protocols, const std::string& shown,
                                  std::stop_token stop) {
    InitNetwork();
    MovieSphereProbe probe;
    // Allocated here and not by avformat_open_input, so that the interrupt callback is in place
    // before the opening can block.
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened) {
        probe.error = "no memory to open " + shown;
        return probe;
    }
    // The token is moved in, so later questions about a stop go to interrupt.stop.
    Interrupt interrupt{std::move(stop), std::chrono::steady_clock::now() + std::chrono::seconds(kProbeTimeoutSeconds)};
    opened->interrupt_callback = {&Interrupted, &interrupt};
    AVDictionary* options = OpenOptions(protocols);
    // avformat_open_input frees the context when it fails.
    const int rc = avformat_open_input(&opened, target.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        probe.error = "cannot read the metadata of " + shown + ": " +
                      (interrupt.stop.stop_requested() ? std::string("stopped") : AvError(rc));
        return probe;
    }
    // Declared after interrupt and so destroyed before it: closing the input may still ask the
    // callback, which reads interrupt.
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    probe.opened = true;
    // The stream the player shows: the first video stream (side data is read with the header,
    // so the streams' packets need not be looked at).
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        // Cover art is listed as a video stream too, marked as an attached picture.
        if (format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        probe.metadata = SphereMetadataOf(*format->streams[i]);
        break;
    }
    return probe;
}

HlsStart ChooseHlsStart(const std::string& target, const std::string& protocols, const std::string& shown, int maxWidth,
                        std::stop_token stop) {
    InitNetwork();
    // Filled with the given target from the start, so each early return below plays it unchanged
    // and only has to add its note.
    HlsStart start{target, {}};
    Interrupt interrupt{std::move(stop), std::chrono::steady_clock::now() + std::chrono::seconds(kProbeTimeoutSeconds)};
    const AVIOInterruptCB callback{&Interrupted, &interrupt};
    AVDictionary* options = OpenOptions(protocols);
    AVIOContext* io = nullptr;
    const int rc = avio_open2(&io, target.c_str(), AVIO_FLAG_READ, &callback, &options);
    av_dict_free(&options);
    if (rc < 0) {
        start.note = "the playlist " + shown + " cannot be read: " + AvError(rc);
        return start;
    }
    std::string text;
    std::vector<unsigned char> chunk(64 * 1024);
    // Full chunks of 64 KiB reach the limit of 1 MiB after 16 reads.
    while (text.size() < kMaxPlaylistBytes) {
        const int n = avio_read(io, chunk.data(), static_cast<int>(chunk.size()));
        // The end of the data and an error, an interrupt included, both end the reading; what has
        // come so far is then judged.
        if (n <= 0) break;
        text.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(n));
    }
    avio_closep(&io);
    if (!IsHlsPlaylist(text)) {
        start.note = shown + " is no HLS playlist";
        return start;
    }
    const std::vector<HlsRendition> renditions = ReadHlsRenditions(text);
    const std::optional<std::size_t> chosen = ChooseHlsRendition(renditions, maxWidth);
    if (!chosen) {
        start.note = shown + " lists no renditions: it plays as it is";
        return start;
    }
    const HlsRendition& r = renditions[*chosen];
    // Resolved against the real target, as `shown` is only meant for messages.
    start.target = ResolveHlsUri(target, r.uri);
    start.note = shown + ": rendition " + std::to_string(*chosen + 1) + " of " + std::to_string(renditions.size()) + " (" +
                 (r.width > 0 ? std::to_string(r.width) + "x" + std::to_string(r.height) : std::string("size not given")) +
                 "), the widest of at most " + std::to_string(maxWidth) + " pixels";
    return start;
}

}  // namespace vr360
