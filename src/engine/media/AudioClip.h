#pragma once
// AudioClip: a sound decoded to the audio device's sample format (SDL2_mixer chunk), ready to
// play on any number of audio sources. Clips come from WAV, OGG Vorbis, MP3 or FLAC bytes.
//
// Decoding needs the device open (it converts to the device's format); it may run on any
// thread, so the loader (AudioClipRequest) runs it on the job runner.
//
// Ownership: shared (AudioClipPtr). The last holder frees the samples; a clip that is still
// playing is stopped first, so the mixer never reads freed samples.
//
// Failure: undecodable bytes, or no open device, give none with the reason in `error`.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct Mix_Chunk;

namespace vr360 {

class AudioClip {
public:
    static std::shared_ptr<AudioClip> Decode(std::span<const std::uint8_t> bytes, std::string& error);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    double LengthSeconds() const;
    std::size_t SampleBytes() const;

    // The audio source: the mixer's chunk.
    Mix_Chunk* Chunk() const { return mChunk; }

    std::string name;

private:
    explicit AudioClip(Mix_Chunk* chunk) : mChunk(chunk) {}
    Mix_Chunk* mChunk;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace vr360
