/*
 * Proves that a photo or movie plays by decoding it, and words a failure as a phrase that fits
 * into a finding. A photo is read whole, measured from its header and then decoded under the
 * caller's size limit. A movie passes through opening, stream information, choice of the video
 * stream and decoder set-up to a loop that feeds packets until one frame comes out; a set-up step
 * that fails ends the probe. The libav objects sit in unique_ptrs with deleters of their own, so
 * early returns release them.
 */
#include "server/check/MediaProbe.h"

#include <cstring>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "engine/media/LibavSphereMetadata.h"
#include "engine/render/PixelImage.h"
#include "package/PackageFiles.h"

namespace vr360::server::check {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// libav's free functions take the address of a pointer so that they can null it; the deleters hand
// over their own copy.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

}  // namespace

PhotoProbe ProbePhoto(const std::filesystem::path& file, int maxSide) {
    PhotoProbe probe;
    std::optional<std::vector<std::uint8_t>> bytes = ReadBinaryFile(file, probe.error);
    if (!bytes) return probe;
    // The size from the header alone, so that a huge photo is measured before the decoder,
    // which scales it, hides its size.
    const std::optional<ImageSize> size = ReadImageSize(*bytes);
    if (!size) {
        probe.error = "not a JPEG or PNG image the app decodes";
        return probe;
    }
    // Filled in before decoding, so a photo that fails below still carries its size: callers must
    // test ok, not the width.
    probe.width = size->width;
    probe.height = size->height;
    std::string error;
    if (!DecodeImage(*bytes, maxSide, &error)) {
        probe.error = error.empty() ? "the image does not decode" : error;
        return probe;
    }
    probe.ok = true;
    return probe;
}

std::optional<std::string> ProbeMovie(const std::filesystem::path& file, FrameSize* size, MovieSphereMetadata* metadata) {
    // The log level belongs to the whole process, so it is set once however many threads probe.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    AVFormatContext* opened = nullptr;
    // On failure libav leaves no context behind, so ownership starts only after this check.
    if (const int rc = avformat_open_input(&opened, file.c_str(), nullptr, nullptr); rc < 0)
        return "not a movie the player opens: " + AvError(rc);
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (const int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0)
        return "the movie's streams cannot be read: " + AvError(rc);
    const AVCodec* codec = nullptr;
    // Given &codec, the search also demands a decoder. A video stream without one is an error
    // other than STREAM_NOT_FOUND, and the loop below names its codec.
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream == AVERROR_STREAM_NOT_FOUND) return "the file holds no video stream";
    if (stream < 0 || !codec) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* params = format->streams[i]->codecpar;
            if (params->codec_type == AVMEDIA_TYPE_VIDEO)
                return std::string("no decoder for the video codec ") + avcodec_get_name(params->codec_id);
        }
        return "no video stream the player decodes: " + AvError(stream);
    }
    // Written before the decoder is opened, so the caller may get a size together with an error.
    if (size) *size = {format->streams[stream]->codecpar->width, format->streams[stream]->codecpar->height};
    if (metadata) *metadata = SphereMetadataOf(*format->streams[stream]);
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder) return "no memory for the decoder";
    if (avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0)
        return "the video stream's parameters are unusable";
    if (const int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0)
        return std::string("the ") + avcodec_get_name(codec->id) + " decoder refuses the stream: " + AvError(rc);

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    // A decoder may hold a few packets before its first frame; a stream that gives none in this
    // many packets of its own does not play.
    constexpr int kMaxPackets = 300;
    // Counts packets of the chosen stream only: 1000 audio packets ahead of the video use up none
    // of the 300.
    int fed = 0;
    bool draining = false;
    std::string lastError = "no video frame decodes";
    while (fed < kMaxPackets) {
        if (!draining) {
            const int rc = av_read_frame(format.get(), packet.get());
            if (rc < 0) {
                // Any read failure counts as the end of the file. The null packet makes the
                // decoder give up frames it still holds, which may be the first ones of a very
                // short clip.
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index == stream) {
                    ++fed;
                    // EAGAIN only asks for a frame to be taken first, which the receive below
                    // does. Other errors are remembered, not final: a later packet may still
                    // decode.
                    if (const int sent = avcodec_send_packet(decoder.get(), packet.get()); sent < 0 && sent != AVERROR(EAGAIN))
                        lastError = "the video does not decode: " + AvError(sent);
                }
                av_packet_unref(packet.get());
            }
        }
        const int got = avcodec_receive_frame(decoder.get(), frame.get());
        if (got == 0) return std::nullopt;
        if (got == AVERROR_EOF) break;
        // While draining, nothing more is fed and the packet count stands still, so EAGAIN must
        // end the loop here.
        if (got != AVERROR(EAGAIN)) lastError = "the video does not decode: " + AvError(got);
        else if (draining) break;
    }
    return lastError;
}

}  // namespace vr360::server::check
