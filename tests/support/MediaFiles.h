#pragma once
// Test media made on the machine: movies encoded with ffmpeg from a generated equirectangular
// pattern, and WAV tones written directly.

#include <filesystem>
#include <string>

namespace vr360::test {

// An H.264 MP4 of `seconds` at 25 fps, 256x128: the upper half red (0xE00000), the lower half
// blue (0x0000E0), a white 16x16 marker moving right along the top. False (with ffmpeg's output
// on stderr) when ffmpeg fails.
// With `indexFirst` an MP4's index goes before the frames, so that it plays front to back as it
// arrives (the layout made for streaming).
bool MakeTestMovie(const std::filesystem::path& file, double seconds, bool indexFirst = false);

// An HLS stream of MakeTestMovie's movie in `dir`: "master.m3u8" listing two renditions,
// "v0/" 256x128 and "v1/" 128x64 (each "index.m3u8" and one-second "segN.ts" segments).
bool MakeTestHls(const std::filesystem::path& dir, double seconds);

// `body` behind an MP4 file-type box ("ftyp", brand "isom"): a movie package for the tests that
// install a movie but never play it. The installer takes only a movie that begins like a
// container the player opens; the body itself is never looked at.
std::string MovieBytes(const std::string& body);

// A mono 16-bit PCM WAV of a 440 Hz tone.
std::string ToneWav(double seconds, int sampleRate = 22050);

}  // namespace vr360::test
