#pragma once
// AudioSource: a component that plays one audio clip on the audio device.
//
// Play() starts the clip from its beginning, also when it was playing; without a clip (or
// without an open device) it does nothing. Stop() ends playback. With `loop` the clip repeats
// until stopped. `volume` is 0..1 and applies at once, also while playing. A source stops when
// it is disabled or destroyed (with its object, or by a scene load).
//
// Threads: main thread only; the platform's voices play it (AudioBackend.h). Owned by its scene object;
// the clip is shared.

#include "engine/media/AudioClip.h"
#include "engine/scene/Component.h"

namespace vr360 {

class AudioSource : public Component {
    VR360_CLONEABLE(AudioSource)
public:
    AudioSource() = default;
    // A copy keeps the clip and settings, not the playback.
    AudioSource(const AudioSource& other);

    const AudioClipPtr& GetClip() const { return mClip; }
    // Stops what was playing when the clip changes.
    void SetClip(AudioClipPtr clip);

    void Play();
    void Stop();
    // True while the clip sounds (false once a clip without `loop` has played out).
    bool IsPlaying() const;

    bool GetLoop() const { return mLoop; }
    // Takes effect with the next Play().
    void SetLoop(bool loop) { mLoop = loop; }
    float GetVolume() const { return mVolume; }
    void SetVolume(float volume);

    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    AudioClipPtr mClip;
    bool mLoop = false;
    float mVolume = 1.0f;
    int mChannel = -1;  // the voice of the current playback, -1 when none
};

}  // namespace vr360
