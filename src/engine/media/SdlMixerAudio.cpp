// The desktop's sound through SDL2_mixer (see AudioBackend.h): clips are mixer chunks, voices
// are mixer channels. The device is in AudioDevice.cpp.

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Log.h"
#include "engine/media/AudioBackend.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioDevice.h"

namespace vr360 {

// Decodes sound files held in memory into mixer chunks and plays them on mixer channels. A clip
// owns its chunk through this struct, and a voice is a bare channel number that owns nothing. The
// device must be open before decoding, because the mixer converts the samples to the device's
// format as it loads them.
struct AudioSamples {
    Mix_Chunk* chunk = nullptr;
};

namespace {
// Clamps first, then rounds to the mixer's 0 to 128 scale: 0.3 gives 38.4 and so 38, and 1.7 gives
// 128.
int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Decode(std::span<const std::uint8_t> bytes, std::string& error) {
    if (!AudioDevice::IsOpen()) {
        error = "no audio device is open";
        return nullptr;
    }
    if (bytes.empty()) {
        error = "the sound file is empty";
        return nullptr;
    }
    // SDL takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "the sound file is too large";
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) {
        error = SDL_GetError();
        return nullptr;
    }
    // The 1 hands the stream to the mixer, which closes it even when decoding fails.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
    if (!chunk) {
        error = std::string("cannot decode the sound: ") + Mix_GetError();
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(new AudioClip(new AudioSamples{chunk}));
}

AudioClip::~AudioClip() {
    // Stops every channel still playing the chunk before freeing it.
    Mix_FreeChunk(mSamples->chunk);
    delete mSamples;
}

std::size_t AudioClip::SampleBytes() const { return mSamples->chunk->alen; }

double AudioClip::LengthSeconds() const {
    // Two bytes per sample; the 2.0 also keeps the division below in floating point.
    constexpr double kBytesPerSecond = AudioDevice::kSampleRate * AudioDevice::kChannels * 2.0;
    return mSamples->chunk->alen / kBytesPerSecond;
}

int StartVoice(const AudioClip& clip, bool loop, float volume) {
    if (!AudioDevice::IsOpen()) return -1;
    // Channel -1 picks a free one, and the call fails when none is left; a loop count of -1
    // repeats without end, 0 plays once.
    const int channel = Mix_PlayChannel(-1, clip.Samples()->chunk, loop ? -1 : 0);
    if (channel < 0) {
        Log::Error(std::string("AudioSource: cannot play (") + Mix_GetError() + ")");
        return -1;
    }
    // A channel keeps the volume of its previous voice, so it is set for each new one.
    Mix_Volume(channel, MixerVolume(volume));
    return channel;
}

// Channels are reused, so a playing channel may by now belong to another clip; comparing chunks
// tells a stale voice from a live one.
bool VoicePlays(int voice, const AudioClip& clip) {
    return voice >= 0 && AudioDevice::IsOpen() && Mix_Playing(voice) != 0 && Mix_GetChunk(voice) == clip.Samples()->chunk;
}

// The mixer reads -1 as all channels, so StartVoice's failure value must not be passed here or to
// SetVoiceVolume.
void StopVoice(int voice) { Mix_HaltChannel(voice); }

void SetVoiceVolume(int voice, float volume) { Mix_Volume(voice, MixerVolume(volume)); }

}  // namespace vr360
