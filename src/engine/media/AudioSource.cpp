/*
 * Plays a clip on whichever mixer channel is free and remembers that channel's number. The mixer
 * reuses channels, so IsPlaying checks that the channel still holds this clip's chunk before Stop
 * or SetVolume touches it.
 */
#include "engine/media/AudioSource.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/media/AudioDevice.h"

namespace vr360 {
namespace {
int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

AudioSource::AudioSource(const AudioSource& other)
    : Component(other), mClip(other.mClip), mLoop(other.mLoop), mVolume(other.mVolume) {}

void AudioSource::SetClip(AudioClipPtr clip) {
    // Setting the same clip again leaves its playback running.
    if (clip == mClip) return;
    Stop();
    mClip = std::move(clip);
}

void AudioSource::Play() {
    if (!mClip || !AudioDevice::IsOpen()) return;
    Stop();
    // The first -1 asks for any free channel; the last argument counts repeats, -1 being endless.
    const int channel = Mix_PlayChannel(-1, mClip->Chunk(), mLoop ? -1 : 0);
    if (channel < 0) {
        Log::Error(std::string("AudioSource: cannot play (") + Mix_GetError() + ")");
        return;
    }
    mChannel = channel;
    // A channel keeps the volume of its last user, so it is set on each start.
    Mix_Volume(mChannel, MixerVolume(mVolume));
}

bool AudioSource::IsPlaying() const {
    // The channel may have ended and been taken by another source's sound since.
    return mChannel >= 0 && AudioDevice::IsOpen() && mClip && Mix_Playing(mChannel) != 0 &&
           Mix_GetChunk(mChannel) == mClip->Chunk();
}

void AudioSource::Stop() {
    if (IsPlaying()) Mix_HaltChannel(mChannel);
    mChannel = -1;
}

void AudioSource::SetVolume(float volume) {
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    if (IsPlaying()) Mix_Volume(mChannel, MixerVolume(mVolume));
}

}  // namespace vr360
