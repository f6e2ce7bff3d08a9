/*
 * Makes media in two ways: movies and HLS streams by running ffmpeg on a generated filter graph,
 * and small files by writing their bytes directly. The HLS stream is encoded from a temporary
 * movie of the first kind, so both show the same pattern.
 */
#include "support/MediaFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "support/RunProcess.h"

namespace vr360::test {

bool MakeTestMovie(const std::filesystem::path& file, double seconds, bool indexFirst) {
    const std::string d = std::to_string(seconds);
    // Two 256x64 colours are stacked into 256x128. The marker moves 120 pixels a second and wraps
    // at 240, which is 256 less its own 16, so it stays whole in the picture: at 1.5 s it is at x
    // = 180, at 2.5 s at 300 - 240 = 60.
    const std::string graph = "color=c=0xE00000:s=256x64:r=25:d=" + d + "[top];" +
                              "color=c=0x0000E0:s=256x64:r=25:d=" + d + "[bottom];" +
                              "[top][bottom]vstack[bg];color=c=white:s=16x16:r=25:d=" + d + "[marker];" +
                              "[bg][marker]overlay=x='mod(t*120,240)':y=8";
    std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", graph,
                                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "10"};
    if (indexFirst) args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(file.string());
    const ProcessResult result = RunProcess("/usr/bin/ffmpeg", args);
    if (result.exitCode != 0) std::fprintf(stderr, "ffmpeg: %s\n", result.output.c_str());
    return result.exitCode == 0;
}

bool MakeTestHls(const std::filesystem::path& dir, double seconds) {
    std::filesystem::create_directories(dir / "v0");
    std::filesystem::create_directories(dir / "v1");
    const std::filesystem::path movie = dir / "source.mp4";
    if (!MakeTestMovie(movie, seconds)) return false;
    // Segments can be cut only at keyframes; one at least every 25 frames, at 25 fps, lets them be
    // one second long. "%v" becomes the rendition's number, 0 or 1, which matches the directories
    // made above.
    const ProcessResult result = RunProcess(
        "/usr/bin/ffmpeg",
        {"-hide_banner", "-loglevel", "error", "-y", "-i", movie.string(), "-filter_complex", "[0:v]split=2[a][b];[b]scale=128:64[small]",
         "-map", "[a]", "-map", "[small]", "-c:v", "libx264", "-g", "25", "-b:v:0", "400k", "-b:v:1", "100k", "-f", "hls", "-hls_time",
         "1", "-hls_playlist_type", "vod", "-var_stream_map", "v:0 v:1", "-master_pl_name", "master.m3u8", "-hls_segment_filename",
         (dir / "v%v/seg%d.ts").string(), (dir / "v%v/index.m3u8").string()});
    std::filesystem::remove(movie);
    if (result.exitCode != 0) std::fprintf(stderr, "ffmpeg: %s\n", result.output.c_str());
    return result.exitCode == 0;
}

// The box holds zero bytes, so its length is passed explicitly. The literal is split after \x14
// because the "f" of "ftyp" is a hex digit and would be read as part of the escape.
std::string MovieBytes(const std::string& body) {
    // size 20, "ftyp", major brand "isom", minor version 0x200, one compatible brand "isom".
    static const std::string kFileTypeBox("\0\0\0\x14" "ftypisom\0\0\x02\0isom", 20);
    return kFileTypeBox + body;
}

std::string ToneWav(double seconds, int sampleRate) {
    // A fraction of a sample is dropped; 0.5 s at 22050 Hz gives 11025 samples.
    const auto samples = static_cast<std::uint32_t>(seconds * sampleRate);
    std::string wav;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        for (int i = 0; i < 2; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
    };
    wav += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 for the rest of the header plus 2 per
    // sample, so 11025 samples give 22086.
    put32(36 + samples * 2);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(static_cast<std::uint32_t>(sampleRate));
    put32(static_cast<std::uint32_t>(sampleRate * 2));
    put16(2);
    put16(16);
    wav += "data";
    put32(samples * 2);
    constexpr double kTwoPi = 6.283185307179586;
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double value = 8000.0 * std::sin(i * kTwoPi * 440.0 / sampleRate);
        // Going through int16_t keeps negative samples as two's complement; the peak of 8000 is
        // well inside the 16-bit range.
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))));
    }
    return wav;
}

}  // namespace vr360::test
