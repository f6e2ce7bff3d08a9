#pragma once
// BufferingSign: tells the viewer that the movie waits for data. While a playing stream is held
// for want of data (VideoPlayer::IsBuffering) for longer than kShowAfterSeconds, the sign
// object shows: a turning ring with "Buffering…" under it, straight ahead in the view (it
// hangs below the camera, so both eyes see it in the viewer); it goes as soon as playback
// carries on. The delay keeps the short waits of an ordinary stream from flashing it; the
// opening wait before the first frame is the loading alert's, not the sign's.
//
// Threads: main thread only. Owned by its scene object; the player and the sign are the scene's.

#include "engine/media/VideoPlayer.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class BufferingSign : public Behaviour {
    VR360_CLONEABLE(BufferingSign)
public:
    static constexpr float kShowAfterSeconds = 0.3f;
    static constexpr float kTurnDegreesPerSecond = 300.0f;

    Ref<VideoPlayer> mVideoPlayer;
    ObjectRef mSign;     // shown while the sign is up
    ObjectRef mSpinner;  // the ring part that turns

    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override {
        visit(mVideoPlayer);
        visit(mSign);
        visit(mSpinner);
    }

    bool IsShown() const;

private:
    float mWaited = 0.0f;
    float mAngle = 0.0f;
};

}  // namespace vr360
