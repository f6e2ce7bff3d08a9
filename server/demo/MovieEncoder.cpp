/*
 * Converts RGB colours and pictures to BT.709 4:2:0 and runs painted frames through an H.264
 * encoder into an MP4. ToYuv, ToYuv420 and BlitYuv keep no state, so a painter can convert a
 * picture beforehand and copy it into the frames it is handed. EncodeMp4 opens the encoder, then
 * the output file, writes the header, loops over paint, send and drain, and ends with a flush, the
 * trailer and the close; that order matters, because each stage uses what the one before it set
 * up. Its libav objects sit in unique_ptrs, so an early return releases them. Failures put a text
 * in `error` and return false or nullopt.
 */
#include "server/demo/MovieEncoder.h"

#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
#include <libswscale/swscale.h>
}

namespace vr360::server::demo {
namespace {

// The bitstream depends on the thread count, so it is fixed; it keeps a 4K encode quick.
constexpr int kEncoderThreads = 8;

// An unknown code still yields a generic text from av_strerror, so the result can be used without
// checking.
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// avformat_free_context does not close the output file, so that is done first, while the context
// still holds the handle. `pb` is null before avio_open and after the explicit close in EncodeMp4,
// and is then skipped.
struct FormatCloser {
    void operator()(AVFormatContext* f) const {
        if (f && f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
// libav's free functions take the address of a pointer and null it; here that is the by-value
// parameter, which is why a plain function pointer would not do as the deleter.
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

}  // namespace

YuvColour ToYuv(Rgb c) {
    // BT.709, limited range (Y 16..235, chroma 16..240).
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    // The luma weights add up to 1, so greys get u = v = 0 and land on chroma 128. Pure red gives
    // y = 0.2126, u = -0.1146 and v = 0.5, which the return scales to (63, 102, 240).
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    // The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126); they bring both differences into
    // -0.5..0.5, so 224 times them stays within 16..240.
    const double u = (b - y) / 1.8556, v = (r - y) / 1.5748;
    return {static_cast<std::uint8_t>(std::lround(16 + 219 * y)), static_cast<std::uint8_t>(std::lround(128 + 224 * u)),
            static_cast<std::uint8_t>(std::lround(128 + 224 * v))};
}

std::optional<YuvImage> ToYuv420(const Raster& raster, std::string& error) {
    const int w = raster.Width(), h = raster.Height();
    if (w % 2 || h % 2) {
        error = "4:2:0 needs an even width and height";
        return std::nullopt;
    }
    // Input and output have the same size, so the bicubic filter matters for the chroma planes,
    // which are halved both ways.
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND,
                                     nullptr, nullptr, nullptr);
    if (!sws) {
        error = "swscale cannot convert RGB to YUV 4:2:0";
        return std::nullopt;
    }
    // Source full-range RGB, destination BT.709 limited range, as the stream is tagged.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The 1 marks the source as full range and the 0 the destination as limited. Brightness stays
    // 0, and 1 << 16 is 1.0 in 16.16 fixed point, leaving contrast and saturation unchanged.
    sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    YuvImage image;
    image.width = w;
    image.height = h;
    image.y.resize(static_cast<std::size_t>(w) * h);
    image.u.resize(static_cast<std::size_t>(w / 2) * (h / 2));
    image.v.resize(image.u.size());
    const std::uint8_t* source[1] = {raster.Bytes().data()};
    // Rows are taken as packed RGB, three bytes a pixel with no padding; the output planes are
    // packed as well, which BlitYuv relies on when it steps by the image's width.
    const int sourceStride[1] = {w * 3};
    std::uint8_t* planes[3] = {image.y.data(), image.u.data(), image.v.data()};
    const int strides[3] = {w, w / 2, w / 2};
    sws_scale(sws, source, sourceStride, 0, h, planes, strides);
    sws_freeContext(sws);
    return image;
}

namespace {

// Puts `layout` on `stream` as its stereo and spherical side data, which the MP4 muxer writes
// as the st3d and sv3d boxes.
bool AddLayoutSideData(AVStream* stream, const ContentLayout& layout, std::string& error) {
    AVStereo3D* stereo = av_stereo3d_alloc();
    if (!stereo) {
        error = "out of memory";
        return false;
    }
    switch (layout.stereo) {
        case StereoLayout::Mono: stereo->type = AV_STEREO3D_2D; break;
        case StereoLayout::TopBottom: stereo->type = AV_STEREO3D_TOPBOTTOM; break;
        case StereoLayout::SideBySide: stereo->type = AV_STEREO3D_SIDEBYSIDE; break;
    }
    // Inverting swaps the views: with top-bottom the right eye is then the upper half, with
    // side-by-side the left half.
    if (layout.rightEyeFirst) stereo->flags |= AV_STEREO3D_FLAG_INVERT;
    // On success the stream owns the allocation and frees it; on failure it is still ours, hence
    // av_free only in that branch. The spherical data below follows the same rule.
    if (int rc = av_stream_add_side_data(stream, AV_PKT_DATA_STEREO3D, reinterpret_cast<std::uint8_t*>(stereo), sizeof *stereo);
        rc < 0) {
        av_free(stereo);
        error = "stereo metadata: " + AvError(rc);
        return false;
    }
    std::size_t size = 0;
    AVSphericalMapping* sphere = av_spherical_alloc(&size);
    if (!sphere) {
        error = "out of memory";
        return false;
    }
    sphere->projection = AV_SPHERICAL_EQUIRECTANGULAR;
    if (layout.coverage == SphereCoverage::Front180) {
        // The picture is the middle half of a whole sphere's width: a quarter left out each side.
        sphere->projection = AV_SPHERICAL_EQUIRECTANGULAR_TILE;
        // Bounds are 0.32 fixed-point fractions of the full picture: 0x40000000 / 2^32 = 0.25, so
        // 90 of 360 degrees are cut on each side and 180 remain. The top and bottom bounds stay 0,
        // the full height.
        sphere->bound_left = sphere->bound_right = 0x40000000u;
    }
    if (int rc = av_stream_add_side_data(stream, AV_PKT_DATA_SPHERICAL, reinterpret_cast<std::uint8_t*>(sphere), size); rc < 0) {
        av_free(sphere);
        error = "spherical metadata: " + AvError(rc);
        return false;
    }
    return true;
}

}  // namespace

bool EncodeMp4(const std::filesystem::path& file, const MovieSettings& settings, const FramePainter& paint,
               const FrameProgress& progress, std::string& error, const std::optional<ContentLayout>& metadata) {
    // This level is process-wide, so it also applies to other users of libav in the program.
    av_log_set_level(AV_LOG_ERROR);
    const std::string path = file.string();
    AVFormatContext* rawFormat = nullptr;
    if (int rc = avformat_alloc_output_context2(&rawFormat, nullptr, "mp4", path.c_str()); rc < 0) {
        error = "no MP4 muxer: " + AvError(rc);
        return false;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        error = "libavcodec has no H.264 encoder";
        return false;
    }
    AVStream* stream = avformat_new_stream(format.get(), nullptr);
    std::unique_ptr<AVCodecContext, CodecCloser> codecContext(avcodec_alloc_context3(codec));
    if (!stream || !codecContext) {
        error = "out of memory";
        return false;
    }
    AVCodecContext* c = codecContext.get();
    c->width = settings.width;
    c->height = settings.height;
    c->time_base = AVRational{1, settings.framesPerSecond};
    c->framerate = AVRational{settings.framesPerSecond, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = settings.framesPerSecond;  // a key frame every second: quick seeks and loops
    c->max_b_frames = 2;
    c->thread_count = kEncoderThreads;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    // MP4 keeps the H.264 parameter sets in its header, not in the stream. The flag must be set
    // before avcodec_open2, which then puts them in the context's extradata.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* codecOptions = nullptr;
    av_dict_set(&codecOptions, "preset", "veryfast", 0);
    av_dict_set(&codecOptions, "crf", "23", 0);
    av_dict_set(&codecOptions, "profile", "high", 0);
    int rc = avcodec_open2(c, codec, &codecOptions);
    // avcodec_open2 removes the options it recognised and leaves the rest in the dictionary, so it
    // is freed whether or not the open succeeded.
    av_dict_free(&codecOptions);
    if (rc < 0) {
        error = "cannot open the H.264 encoder: " + AvError(rc);
        return false;
    }
    // Copied only after the open, when the extradata and final settings exist.
    if ((rc = avcodec_parameters_from_context(stream->codecpar, c)) < 0) {
        error = "codec parameters: " + AvError(rc);
        return false;
    }
    // Only a request: avformat_write_header may choose a finer time base, which is why drain
    // rescales each packet.
    stream->time_base = c->time_base;
    if ((rc = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        error = "cannot write " + path + ": " + AvError(rc);
        return false;
    }
    format->flags |= AVFMT_FLAG_BITEXACT;
    if (metadata) {
        if (!AddLayoutSideData(stream, *metadata, error)) return false;
        // The MP4 muxer writes the st3d and sv3d boxes only when asked for boxes outside the
        // MP4 standard itself (they are Google's spherical video extension).
        format->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    }
    AVDictionary* muxOptions = nullptr;
    av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    rc = avformat_write_header(format.get(), &muxOptions);
    av_dict_free(&muxOptions);
    if (rc < 0) {
        error = "cannot write the MP4 header: " + AvError(rc);
        return false;
    }

    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    if (!frame || !packet) {
        error = "out of memory";
        return false;
    }
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    frame->color_range = c->color_range;
    frame->colorspace = c->colorspace;
    if ((rc = av_frame_get_buffer(frame.get(), 0)) < 0) {
        error = "frame buffer: " + AvError(rc);
        return false;
    }

    // Writes out the packets that are ready. EAGAIN (the encoder wants more frames) and EOF (it is
    // fully flushed) both count as success, so one lambda serves the loop and the final flush.
    auto drain = [&]() -> bool {
        while (true) {
            const int got = avcodec_receive_packet(c, packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) {
                error = "encoding failed: " + AvError(got);
                return false;
            }
            // At 30 frames a second, a stream time base of 1/15360 would turn time stamp 1 into
            // 512.
            av_packet_rescale_ts(packet.get(), c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, so the same packet can be filled
            // again.
            if (int w = av_interleaved_write_frame(format.get(), packet.get()); w < 0) {
                error = "cannot write " + path + ": " + AvError(w);
                return false;
            }
        }
    };

    for (int i = 0; i < settings.frameCount; ++i) {
        // The encoder may still hold a reference to the last frame's buffer, for B-frames for
        // instance; painting into it would change a picture not yet encoded. A new buffer may be
        // allocated here, so the plane pointers are read again for each frame.
        if ((rc = av_frame_make_writable(frame.get())) < 0) {
            error = "frame buffer: " + AvError(rc);
            return false;
        }
        YuvFrame view;
        view.width = c->width;
        view.height = c->height;
        for (int p = 0; p < 3; ++p) {
            view.planes[p] = frame->data[p];
            // A line can be longer than the picture's width because of alignment padding, so
            // painters must step by the stride.
            view.strides[p] = frame->linesize[p];
        }
        paint(i, view);
        // Counted in units of the encoder's time base: at 30 frames a second, frame 45 is shown at
        // 1.5 s.
        frame->pts = i;
        if ((rc = avcodec_send_frame(c, frame.get())) < 0) {
            error = "encoding failed: " + AvError(rc);
            return false;
        }
        if (!drain()) return false;
        // Counts frames handed to the encoder; some of their packets may still be held back.
        if (progress) progress(i + 1);
    }
    // A null frame starts the flush; the drain after it collects the delayed packets, without
    // which the last frames would be lost.
    if ((rc = avcodec_send_frame(c, nullptr)) < 0 && rc != AVERROR_EOF) {
        error = "encoding failed: " + AvError(rc);
        return false;
    }
    if (!drain()) return false;
    // With faststart the index is moved to the front here, so the file must still be open.
    if ((rc = av_write_trailer(format.get())) < 0) {
        error = "cannot finish " + path + ": " + AvError(rc);
        return false;
    }
    // Closed by hand because FormatCloser drops the result, and a failed last write would go
    // unnoticed.
    if ((rc = avio_closep(&format->pb)) < 0) {
        error = "cannot close " + path + ": " + AvError(rc);
        return false;
    }
    return true;
}

// Nothing is clipped: the image must fit inside the frame at (x0, y0). Rows are copied one at a
// time because the strides differ. At (100, 50) luma starts at column 100, row 50, and chroma at
// column 50, row 25.
void BlitYuv(YuvFrame& f, const YuvImage& image, int x0, int y0) {
    for (int y = 0; y < image.height; ++y)
        std::memcpy(f.planes[0] + static_cast<std::size_t>(y0 + y) * f.strides[0] + x0,
                    &image.y[static_cast<std::size_t>(y) * image.width], static_cast<std::size_t>(image.width));
    for (int p = 1; p < 3; ++p) {
        const std::vector<std::uint8_t>& plane = p == 1 ? image.u : image.v;
        for (int y = 0; y < image.height / 2; ++y)
            std::memcpy(f.planes[p] + static_cast<std::size_t>(y0 / 2 + y) * f.strides[p] + x0 / 2,
                        &plane[static_cast<std::size_t>(y) * (image.width / 2)], static_cast<std::size_t>(image.width / 2));
    }
}

}  // namespace vr360::server::demo
