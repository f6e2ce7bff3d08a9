/*
 * Decodes a sound file's bytes into a mixer chunk that the clip owns, and derives size and length
 * from the chunk's byte count.
 */
#include "engine/media/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>

#include "engine/media/AudioDevice.h"

namespace vr360 {

std::shared_ptr<AudioClip> AudioClip::Decode(std::span<const std::uint8_t> bytes, std::string& error) {
    if (!AudioDevice::IsOpen()) {
        error = "no audio device is open";
        return nullptr;
    }
    if (bytes.empty()) {
        error = "the sound file is empty";
        return nullptr;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "the sound file is too large";
        return nullptr;
    }
    // The stream reads the caller's bytes in place, so they must outlive the decoding; its size is
    // an int, hence the limit above.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) {
        error = SDL_GetError();
        return nullptr;
    }
    // The 1 makes the mixer close the stream, on failure too.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
    if (!chunk) {
        error = std::string("cannot decode the sound: ") + Mix_GetError();
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(new AudioClip(chunk));
}

AudioClip::~AudioClip() {
    // Stops every channel still playing the chunk before freeing it.
    Mix_FreeChunk(mChunk);
}

std::size_t AudioClip::SampleBytes() const { return mChunk->alen; }

double AudioClip::LengthSeconds() const {
    // 48000 samples × 2 channels × 2 bytes is 192000 bytes a second, so 96000 bytes last 0.5 s.
    constexpr double kBytesPerSecond = AudioDevice::kSampleRate * AudioDevice::kChannels * 2.0;
    return mChunk->alen / kBytesPerSecond;
}

}  // namespace vr360
