/*
 * Plays through one backend voice at a time, remembered in mChannel. Stop and SetVolume act on it
 * only while IsPlaying finds that it still carries this clip, so a voice that has passed to
 * another sound is left alone.
 */
#include "engine/media/AudioSource.h"

#include <algorithm>

#include "engine/media/AudioBackend.h"

namespace vr360 {

AudioSource::AudioSource(const AudioSource& other)
    : Component(other), mClip(other.mClip), mLoop(other.mLoop), mVolume(other.mVolume) {}

void AudioSource::SetClip(AudioClipPtr clip) {
    if (clip == mClip) return;
    // Comes before the clip changes, as IsPlaying compares the voice with the old one.
    Stop();
    mClip = std::move(clip);
}

void AudioSource::Play() {
    if (!mClip) return;
    Stop();
    mChannel = StartVoice(*mClip, mLoop, mVolume);
}

bool AudioSource::IsPlaying() const {
    // The voice may have ended and been taken by another source's sound since.
    return mClip && VoicePlays(mChannel, *mClip);
}

void AudioSource::Stop() {
    if (IsPlaying()) StopVoice(mChannel);
    mChannel = -1;
}

void AudioSource::SetVolume(float volume) {
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    if (IsPlaying()) SetVoiceVolume(mChannel, mVolume);
}

}  // namespace vr360
