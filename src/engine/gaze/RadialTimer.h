#pragma once
// RadialTimer: the selection ring around the reticle of a camera.
//
// Show() makes the ring visible and starts filling it from empty; it is full SelectionSeconds()
// of app time later, and in that frame OnSelectionComplete is raised
// once to every subscriber. Hide() makes it invisible, stops the filling and empties it. A full
// ring stays visible and full until Hide() or Show() is called again.
//
// The filling advances in the engine's late phase (GazeKit), after the gaze ray of the frame
// was cast, so a gaze that leaves in the frame the ring would fill still wins.
//
// The duration is the user's dwell time, a setting of the engine's settings store
// (kDwellSettingKey, in milliseconds, kept between kMinDwellSeconds and kMaxDwellSeconds;
// kDefaultSelectionSeconds without one), read at each Show(), so every ring of every scene
// follows a change at once. A scene may fix its own duration (SelectionDurationSeconds).
//
// Threads: main thread only. One per camera; buttons keep a ComponentRef to it.

#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace vr360 {

class RadialTimer : public Component {
    VR360_CLONEABLE(RadialTimer)
public:
    static constexpr float kDefaultSelectionSeconds = 1.5f;
    static constexpr float kMinDwellSeconds = 0.6f;
    static constexpr float kMaxDwellSeconds = 3.0f;
    static inline const std::string kDwellSettingKey = "GazeDwellMs";

    // The user's dwell time in the current engine's settings (not saved here), kept in range.
    static float UserDwellSeconds();
    static void SetUserDwellSeconds(float seconds);

    // Time from Show() to full, when a scene fixes it; none follows the user's dwell time.
    std::optional<float> SelectionDurationSeconds;
    // The time from Show() to full that applies now.
    float SelectionSeconds() const;

    Event<> OnSelectionComplete;

    void Show();
    void Hide();

    bool IsVisible() const { return mVisible; }
    bool IsFilling() const { return mFilling; }
    // 0 (empty) to 1 (full).
    float FillAmount() const { return mFill; }

    // GazeKit: advances the filling to the current app time.
    void Step();

    void OnEnable() override;
    void OnDisable() override;

private:
    bool mVisible = false;
    bool mFilling = false;
    float mFill = 0.0f;
    double mShownAtSeconds = 0.0;
    double mDurationSeconds = kDefaultSelectionSeconds;  // taken at Show()
};

}  // namespace vr360
