#pragma once
// MusicSynth: the slideshow's background music, synthesised: a calm arpeggio over four chords
// (C, A minor, F, G), plucked notes with a soft echo, that loops without a click. Written as a
// 16-bit PCM WAV file, which SDL2_mixer plays as it is. Plain function; any thread.

#include <cstdint>
#include <vector>

namespace vr360::server::demo {

// A WAV file of about `seconds` (rounded to whole bars) at `sampleRate` Hz, stereo.
std::vector<std::uint8_t> SynthesiseMusicWav(double seconds, int sampleRate = 22050);

}  // namespace vr360::server::demo
