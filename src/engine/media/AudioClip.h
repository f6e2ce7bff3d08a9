#pragma once
// AudioClip: a sound decoded to the audio device's sample format (the platform's AudioSamples;
// SDL2_mixer's chunk on the desktop, see AudioBackend.h), ready to play on any number of audio
// sources. Clips come from WAV, OGG Vorbis, MP3 or FLAC bytes.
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

namespace vr360 {

// The backend's decoded samples (defined by the platform's implementation).
struct AudioSamples;

class AudioClip {
public:
    static std::shared_ptr<AudioClip> Decode(std::span<const std::uint8_t> bytes, std::string& error);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    double LengthSeconds() const;
    std::size_t SampleBytes() const;

    // The backend's samples (the voices play them).
    AudioSamples* Samples() const { return mSamples; }

    std::string name;

private:
    explicit AudioClip(AudioSamples* samples) : mSamples(samples) {}
    AudioSamples* mSamples;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace vr360
