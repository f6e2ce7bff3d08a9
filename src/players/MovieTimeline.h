#pragma once
// MovieTimeline: the movie player's time row on its bar: the elapsed time, a seek bar with its
// filled part and knob, and the movie's length; and the keys and gestures that move playback.
//
//   elapsed / total  "m:ss" (or "h:mm:ss" from an hour on), read from the player each frame. A
//                    stream without a known length shows the elapsed time only: the total
//                    label is empty and the seek bar does not take taps, drags or gaze.
//   tap, drag        hand-held (not in the viewer): a finger or the mouse that goes down on the
//                    seek bar holds it; the knob follows it along the bar (the view does not
//                    turn meanwhile) and playback moves there when it is let go, a tap being a
//                    drag that did not move.
//   J / L            10 s back / ahead; with Shift, 60 s (kept inside the movie, see SeekTo).
//   9 / 0            volume down / up by kVolumeStep.
//
// Threads: main thread only. Owned by its scene object; the player and the row's objects are
// the scene's.

#include <optional>
#include <string>

#include "engine/media/VideoPlayer.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class MovieTimeline : public Behaviour {
    VR360_CLONEABLE(MovieTimeline)
public:
    static constexpr double kShortSkipSeconds = 10.0;
    static constexpr double kLongSkipSeconds = 60.0;
    static constexpr int kVolumeStep = 10;
    // A seek past the end stands this far short of it: the end would start the movie over.
    static constexpr double kEndMarginSeconds = 1.0;

    // Scene settings.
    Ref<VideoPlayer> mVideoPlayer;
    ObjectRef mSeekBar;       // the bar's track, with its collider; x from -halfLength to +halfLength
    ObjectRef mSeekFill;      // the played part, a quad one unit wide scaled along x
    ObjectRef mSeekKnob;      // the knob at the playback position
    ObjectRef mElapsedText;   // TextMesh
    ObjectRef mTotalText;     // TextMesh
    float mSeekBarHalfLength = 0.1f;

    void Update() override;
    void OnDisable() override;
    void VisitRefs(RefVisitor& visit) override {
        visit(mVideoPlayer);
        visit(mSeekBar);
        visit(mSeekFill);
        visit(mSeekKnob);
        visit(mElapsedText);
        visit(mTotalText);
    }

    // `seconds` as the labels show it: "m:ss", from an hour on "h:mm:ss" (whole seconds, cut).
    static std::string FormatPlayTime(double seconds);

    // Moves playback to `seconds`, kept between the start and kEndMarginSeconds short of the
    // end (when the length is known).
    void SeekTo(double seconds);
    // Moves playback by `seconds` from where it stands (kept as SeekTo keeps it).
    void SkipBy(double seconds);
    // Moves playback to `fraction` (0 to 1) of the movie, when its length is known.
    void SeekToFraction(float fraction);
    // The position of the seek bar under a screen pixel: 0 at its left end, 1 at its right
    // (clamped), none when the ray misses the bar's plane.
    std::optional<float> FractionAtScreenPoint(const glm::vec2& screenPixel) const;
    // While a finger or the mouse holds the seek bar: where it is.
    std::optional<float> DragFraction() const { return mDragFraction; }

private:
    void ReadKeys();
    void FollowPointer();
    void ShowPosition();
    bool PointerOnSeekBar(const glm::vec2& screenPixel) const;
    void BeginDrag(const glm::vec2& screenPixel);
    void EndDrag(bool seek);

    std::optional<int> mDragFinger;  // the touch that holds the bar
    bool mMouseDrag = false;
    std::optional<float> mDragFraction;
    std::optional<bool> mTurnWasOn;  // the finger-drag view turn, held off during a drag
};

}  // namespace vr360
