#pragma once
// VRButton: the selectable 3D button. It fires by gaze (the camera's radial timer fills while the
// gaze ray rests on it) or by a tap on its collider when the stereo mode is off, and reports
// either to one callback with its scene object. Tinted to half alpha while gazed at.
//
// Owners set m_RadialTimer, m_InteractiveItem and m_CameraFade before the button becomes active
// (on the template, for buttons made from one): the button subscribes to the gaze target's
// over/out events and to the timer's selection-complete event when it becomes active, and
// removes those subscriptions when it stops being active, so a hidden button cannot fire. A
// button that stops being active while gazed at also lets go of the gaze at once: m_GazeOver
// is cleared and the ring hidden.
//
// Threads: main thread only. Callbacks run on it, with the button's scene object, valid for the
// call.

#include <functional>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/gaze/ScreenFade.h"
#include "engine/render/Material.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class VRButton : public Behaviour {
    VR360_CLONEABLE(VRButton)
public:
    using OnSelectCompleteDelegate = std::function<void(SceneObject* obj)>;
    using HandleOverDelegate = std::function<void(SceneObject* obj)>;
    using HandleOutDelegate = std::function<void(SceneObject* obj)>;

    Event<VRButton&> OnButtonSelected;
    std::optional<std::string> m_SceneToLoad;
    ComponentRef<ScreenFade> m_CameraFade;
    ComponentRef<RadialTimer> m_RadialTimer;
    ComponentRef<GazeTarget> m_InteractiveItem;
    bool m_GazeOver = false;
    // Bound on each instance (a copy starts with none, see Event.h).
    CallbackField<OnSelectCompleteDelegate> callbackOnSelectComplete;
    CallbackField<HandleOverDelegate> callbackHandleOver;
    CallbackField<HandleOutDelegate> callbackHandleOut;
    Color m_StartColor{1.0f};
    Color m_ChangeColor{1.0f};

    int TagNo() const { return _tagNo; }
    void TagNo(int value) { _tagNo = value; }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override {
        visit(m_CameraFade);
        visit(m_RadialTimer);
        visit(m_InteractiveItem);
    }

    // Gaze steps (the kit's events land here).
    void HandleOver();
    void HandleOut();
    void HandleSelectionComplete();
    // A tap released on the button.
    void HandleTap();
    // A key press meant for this button (space on the play button): selects it as a completed
    // gaze or a tap does, in every mode, without needing the gaze on it.
    void Press();

private:
    // Subscription ids belong to one instance: a copy starts with none.
    struct Subscriptions {
        Subscriptions() = default;
        Subscriptions(const Subscriptions&) {}
        Subscriptions& operator=(const Subscriptions&) { return *this; }
        ComponentRef<GazeTarget> target;
        ComponentRef<RadialTimer> timer;
        int over = 0, out = 0, complete = 0;
    };

    void ActivateButton();
    bool IsCheckColorProperty() const;
    bool IsUnderScreenPoint(const glm::vec2& screenPixel) const;
    void UpdateTap();

    int _tagNo = 0;
    Subscriptions mSubscriptions;
    std::optional<int> mPressedFinger;  // the touch that went down on this button
    bool mMousePressed = false;         // the left mouse button went down on it (desktop)
    bool mColoursCaptured = false;      // m_StartColor was read from the material at start
};

}  // namespace vr360
