/*
 * Renders the music as two float channels, then turns them into a WAV file in one buffer. Notes
 * are added at positions taken modulo the track's length, so they may overlap and come in any
 * order. Clamping and rounding to 16 bits wait until the last note is in, and the header's sizes
 * follow from the frame count alone.
 */
#include "server/demo/MusicSynth.h"

#include <algorithm>
#include <cmath>

namespace vr360::server::demo {
namespace {

constexpr double kPi = 3.14159265358979323846;

double MidiFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> SynthesiseMusicWav(double seconds, int sampleRate) {
    // Eight notes a bar, one chord a bar, 2 s a bar.
    const int chords[4][4] = {{48, 60, 64, 67}, {45, 57, 60, 64}, {41, 57, 60, 65}, {43, 55, 59, 62}};
    // Indexes of a chord's upper three notes; entry 0 is left to the bass.
    const int pattern[8] = {1, 2, 3, 2, 1, 2, 3, 2};
    const double barSeconds = 2.0;
    // Whole groups of four bars, so the loop ends on the last chord just before the first returns.
    // 30 s gives lround(3.75) * 4 = 16 bars, or 32 s; very short requests still get 4 bars.
    const int bars = std::max(4, static_cast<int>(std::lround(seconds / barSeconds / 4)) * 4);
    const std::size_t frames = static_cast<std::size_t>(bars * barSeconds * sampleRate);
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f);

    auto pluck = [&](double startSeconds, int note, double gain, double pan) {
        const double f = MidiFrequency(note);
        const std::size_t start = static_cast<std::size_t>(startSeconds * sampleRate);
        const std::size_t length = static_cast<std::size_t>(1.6 * sampleRate);
        for (std::size_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            // Rises to full over 5 ms, so a note does not start with a click, and has decayed to
            // under 1 % when it is cut at 1.6 s.
            const double envelope = std::min(1.0, t * 200.0) * std::exp(-t * 3.0);
            const double v = gain * envelope * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t));
            // Wraps around, so the tail of the last bar rings into the first: the loop is seamless.
            const std::size_t at = (start + i) % frames;
            left[at] += static_cast<float>(v * (1.0 - pan));
            right[at] += static_cast<float>(v * pan);
        }
    };
    for (int bar = 0; bar < bars; ++bar) {
        const int* chord = chords[bar % 4];
        pluck(bar * barSeconds, chord[0], 0.30, 0.5);
        for (int step = 0; step < 8; ++step) {
            const double at = bar * barSeconds + step * barSeconds / 8;
            pluck(at, chord[pattern[step]], 0.16, step % 2 ? 0.3 : 0.7);
            pluck(at + 0.375, chord[pattern[step]] + 12, 0.04, step % 2 ? 0.7 : 0.3);  // the echo
        }
    }

    std::vector<std::uint8_t> out;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * 4);
    out.reserve(44 + dataBytes);
    auto putText = [&out](const char* text) {
        for (; *text; ++text) out.push_back(static_cast<std::uint8_t>(*text));
    };
    putText("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 + dataBytes.
    PutLe(out, 36 + dataBytes, 4);
    putText("WAVEfmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 2, 2);  // stereo
    PutLe(out, static_cast<std::uint32_t>(sampleRate), 4);
    PutLe(out, static_cast<std::uint32_t>(sampleRate * 4), 4);
    PutLe(out, 4, 2);
    PutLe(out, 16, 2);
    putText("data");
    PutLe(out, dataBytes, 4);
    for (std::size_t i = 0; i < frames; ++i)
        for (float v : {left[i], right[i]}) {
            const long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
            // A negative sample keeps its two's complement low bytes: -1 is written as FF FF.
            PutLe(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(s)) & 0xFFFFu, 2);
        }
    return out;
}

}  // namespace vr360::server::demo
