/*
 * Turns finished mp4 files into an HLS stream by repackaging their video, without encoding again.
 * WriteHls gives each rendition a folder v0, v1 and so on, lets Remux fill it with segments and a
 * playlist, and derives the bandwidth from the folder's size and the movie's length. The master
 * playlist is written last, once every rendition has succeeded. A failure stops the work with a
 * message in `error` and leaves the files written so far.
 */
#include "server/demo/HlsWriter.h"

#include <cstdint>
#include <fstream>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vr360::server::demo {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct InputCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
// Frees only the context: the HLS muxer opens and closes its playlist and segment files itself.
struct OutputCloser {
    void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Remuxes `mp4` into `folder`/index.m3u8 and its segments; `seconds` gets the movie's length.
bool Remux(const std::filesystem::path& mp4, const std::filesystem::path& folder, int segmentSeconds, double& seconds,
           std::string& error) {
    AVFormatContext* rawInput = nullptr;
    if (int rc = avformat_open_input(&rawInput, mp4.c_str(), nullptr, nullptr); rc < 0) {
        error = "cannot open " + mp4.string() + ": " + AvError(rc);
        return false;
    }
    std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    if (int rc = avformat_find_stream_info(input.get(), nullptr); rc < 0) {
        error = "cannot read " + mp4.string() + ": " + AvError(rc);
        return false;
    }
    // FFmpeg gives the duration in microseconds, so 10000000 becomes 10.0; an unknown duration is
    // negative and becomes 0.
    seconds = input->duration > 0 ? static_cast<double>(input->duration) / AV_TIME_BASE : 0.0;
    const std::string playlist = (folder / "index.m3u8").string();
    AVFormatContext* rawOutput = nullptr;
    if (int rc = avformat_alloc_output_context2(&rawOutput, nullptr, "hls", playlist.c_str()); rc < 0) {
        error = "no HLS muxer: " + AvError(rc);
        return false;
    }
    std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
    output->flags |= AVFMT_FLAG_BITEXACT;
    // Maps input stream to output stream, -1 meaning dropped: audio first and video second gives
    // {-1, 0}.
    std::vector<int> streamOf(input->nb_streams, -1);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        AVStream* stream = avformat_new_stream(output.get(), nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar) < 0) {
            error = "out of memory";
            return false;
        }
        // The mp4's codec tag does not suit transport stream segments; 0 lets the muxer choose its
        // own.
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        streamOf[i] = stream->index;
    }
    AVDictionary* options = nullptr;
    // A target, not an exact length: the muxer cuts at key frames, so segments can run longer.
    av_dict_set(&options, "hls_time", std::to_string(segmentSeconds).c_str(), 0);
    av_dict_set(&options, "hls_playlist_type", "vod", 0);
    av_dict_set(&options, "hls_segment_filename", (folder / "seg%d.ts").c_str(), 0);
    int rc = avformat_write_header(output.get(), &options);
    // Freed before the check so that both outcomes release it; the muxer leaves options it did not
    // use in the dictionary.
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot write " + playlist + ": " + AvError(rc);
        return false;
    }
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    while ((rc = av_read_frame(input.get(), packet.get())) >= 0) {
        const int to = streamOf[packet->stream_index];
        if (to >= 0) {
            // Writing the header may have changed the output's time base, so it is read here: 512
            // ticks of 1/15360 become 3000 of 1/90000.
            av_packet_rescale_ts(packet.get(), input->streams[packet->stream_index]->time_base, output->streams[to]->time_base);
            packet->stream_index = to;
            // The byte position refers to the mp4 and means nothing in the segments.
            packet->pos = -1;
            if ((rc = av_interleaved_write_frame(output.get(), packet.get())) < 0) {
                error = "cannot write a segment of " + playlist + ": " + AvError(rc);
                return false;
            }
        }
        // Needed for packets of dropped streams; a written packet has already been taken over by
        // the muxer and is blank.
        av_packet_unref(packet.get());
    }
    // Completes the last segment and the playlist, so it must come before the folder is measured.
    if ((rc = av_write_trailer(output.get())) < 0) {
        error = "cannot finish " + playlist + ": " + AvError(rc);
        return false;
    }
    return true;
}

std::uintmax_t FolderBytes(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) bytes += entry.file_size(ec);
    return bytes;
}

}  // namespace

bool WriteHls(const std::filesystem::path& dir, const std::vector<HlsSource>& renditions, int segmentSeconds, std::string& error) {
    // This setting holds for the whole process, not just for this call.
    av_log_set_level(AV_LOG_ERROR);
    std::string master = "#EXTM3U\n#EXT-X-VERSION:3\n";
    for (std::size_t i = 0; i < renditions.size(); ++i) {
        const std::string name = "v" + std::to_string(i);
        const std::filesystem::path folder = dir / name;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + folder.string() + ": " + ec.message();
            return false;
        }
        double seconds = 0.0;
        if (!Remux(renditions[i].mp4, folder, segmentSeconds, seconds, error)) return false;
        // Average bits per second, playlist included: 2500000 bytes over 10 seconds give 2000000.
        // An unknown length gives 0 instead of a division by zero.
        const long long bandwidth = seconds > 0 ? static_cast<long long>(FolderBytes(folder) * 8 / seconds) : 0;
        master += "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(bandwidth) + ",RESOLUTION=" +
                  std::to_string(renditions[i].width) + "x" + std::to_string(renditions[i].height) + "\n" +
                  name + "/index.m3u8\n";
    }
    std::ofstream out(dir / "master.m3u8", std::ios::binary);
    out << master;
    // Closing first flushes the buffer, so the check below also catches a failure of that last
    // write.
    out.close();
    if (!out) {
        error = "cannot write " + (dir / "master.m3u8").string();
        return false;
    }
    return true;
}

}  // namespace vr360::server::demo
