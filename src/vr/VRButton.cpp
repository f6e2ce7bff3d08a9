#include "vr/VRButton.h"

#include "core/AppObject.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

namespace {
// What is under a pointer, cast once a frame for each pointer event and handed to every button
// that asks: each button casting its own ray against every collider made a tap cost the square
// of the buttons (3,000 hotspots: minutes). A button that acts may change the scene, so its
// action forgets the hit and the next button that asks casts again.
struct PointerHit {
    bool known = false;
    std::uint64_t frame = 0;
    const Scene* scene = nullptr;
    const Camera* camera = nullptr;
    glm::vec2 pixel{0.0f};
    const SceneObject* object = nullptr;
};
PointerHit sPointerHit;

const SceneObject* ObjectUnderScreenPoint(const Camera& camera, const glm::vec2& screenPixel) {
    Engine& engine = Engine::Current();
    const std::uint64_t frame = engine.GetClock().FrameCount();
    const Scene* scene = &engine.GetScene();
    PointerHit& hit = sPointerHit;
    if (hit.known && hit.frame == frame && hit.scene == scene && hit.camera == &camera && hit.pixel == screenPixel)
        return hit.object;
    const auto cast = Physics::Raycast(camera.ScreenPointToRay(screenPixel));
    hit = PointerHit{true, frame, scene, &camera, screenPixel, cast && cast->collider ? cast->collider->GetSceneObject() : nullptr};
    return hit.object;
}
}  // namespace

void VRButton::OnEnable() {
    // Taking the button away cleared the flag; a copy of a gazed button starts without it too.
    m_GazeOver = false;
    const ComponentRef<VRButton> self(this);
    if (GazeTarget* target = m_InteractiveItem.Get()) {
        mSubscriptions.target = target;
        mSubscriptions.over = target->OnOver.Subscribe(*this, [self] {
            if (VRButton* b = self.Get()) b->HandleOver();
        });
        mSubscriptions.out = target->OnOut.Subscribe(*this, [self] {
            if (VRButton* b = self.Get()) b->HandleOut();
        });
    }
    if (RadialTimer* timer = m_RadialTimer.Get()) {
        mSubscriptions.timer = timer;
        mSubscriptions.complete = timer->OnSelectionComplete.Subscribe(*this, [self] {
            if (VRButton* b = self.Get()) b->HandleSelectionComplete();
        });
    }
    // Shown again under a gaze that never left it (hidden and shown within one frame, before a
    // gaze ray saw it gone): no gaze-over will come, so the ring starts from here.
    if (GazeTarget* target = m_InteractiveItem.Get(); target && target->IsOver() && mSubscriptions.timer) HandleOver();
}

void VRButton::OnDisable() {
    if (GazeTarget* target = mSubscriptions.target.Get()) {
        target->OnOver.Unsubscribe(mSubscriptions.over);
        target->OnOut.Unsubscribe(mSubscriptions.out);
    }
    if (RadialTimer* timer = mSubscriptions.timer.Get()) timer->OnSelectionComplete.Unsubscribe(mSubscriptions.complete);
    mSubscriptions = Subscriptions{};
    mPressedFinger.reset();
    mMousePressed = false;
    // A gazed button taken away lets go of the gaze now: its ring would otherwise fill over
    // nothing, and the flag would make it fire with whatever button is gazed at when it is back.
    if (m_GazeOver) {
        m_GazeOver = false;
        if (RadialTimer* timer = m_RadialTimer.Get()) timer->Hide();
    }
    // A button disabled in view keeps no tint from a gaze it no longer follows.
    if (mColoursCaptured && IsCheckColorProperty()) {
        GetSceneObject()->GetComponent<Renderer>()->GetMaterial()->SetColor("_Color", m_StartColor);
    }
}

void VRButton::HandleOver() {
    if (callbackHandleOver) callbackHandleOver(GetSceneObject());
    if (RadialTimer* timer = m_RadialTimer.Get()) timer->Show();
    m_GazeOver = true;
}

void VRButton::HandleOut() {
    if (callbackHandleOut) callbackHandleOut(GetSceneObject());
    if (RadialTimer* timer = m_RadialTimer.Get()) timer->Hide();
    m_GazeOver = false;
}

void VRButton::HandleSelectionComplete() {
    if (!m_GazeOver) return;
    ActivateButton();
    if (callbackOnSelectComplete) {
        // A copy: the callback may reassign the field (or destroy the button's object).
        const OnSelectCompleteDelegate callback = callbackOnSelectComplete.Get();
        const ComponentRef<VRButton> self(this);
        callback(GetSceneObject());
        if (self) HandleOut();
    }
}

void VRButton::ActivateButton() {
    if (OnButtonSelected.HasHandlers()) OnButtonSelected.Raise(*this);
}

void VRButton::HandleTap() {
    if (AppObject::isVRMode()) return;
    if (callbackOnSelectComplete) {
        const OnSelectCompleteDelegate callback = callbackOnSelectComplete.Get();
        callback(GetSceneObject());
        sPointerHit.known = false;
    }
}

void VRButton::Press() {
    ActivateButton();
    if (callbackOnSelectComplete) {
        const OnSelectCompleteDelegate callback = callbackOnSelectComplete.Get();
        callback(GetSceneObject());
    }
}

bool VRButton::IsCheckColorProperty() const {
    const auto* renderer = GetSceneObject()->GetComponent<Renderer>();
    return renderer && renderer->GetSharedMaterial() && renderer->GetSharedMaterial()->HasProperty("_Color");
}

void VRButton::Start() {
    if (!IsCheckColorProperty()) return;
    auto* renderer = GetSceneObject()->GetComponent<Renderer>();
    m_StartColor = renderer->GetMaterial()->GetColor("_Color");
    m_ChangeColor = Color(m_StartColor.r, m_StartColor.g, m_StartColor.b, 0.5f);
    mColoursCaptured = true;
}

void VRButton::Update() {
    if (IsCheckColorProperty()) {
        auto* renderer = GetSceneObject()->GetComponent<Renderer>();
        const GazeTarget* target = GetSceneObject()->GetComponent<GazeTarget>();
        renderer->GetMaterial()->SetColor("_Color", target && target->IsOver() ? m_ChangeColor : m_StartColor);
    }
    UpdateTap();
}

bool VRButton::IsUnderScreenPoint(const glm::vec2& screenPixel) const {
    const Camera* camera = Camera::Main();
    if (!camera) return false;
    return ObjectUnderScreenPoint(*camera, screenPixel) == GetSceneObject();
}

void VRButton::UpdateTap() {
    const Input& input = Engine::Current().GetInput();
    for (const Touch& touch : input.Touches()) {
        if (touch.phase == TouchPhase::Began && !mPressedFinger && IsUnderScreenPoint(touch.position)) {
            mPressedFinger = touch.fingerId;
        } else if (mPressedFinger && touch.fingerId == *mPressedFinger &&
                   (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled)) {
            mPressedFinger.reset();
            if (touch.phase == TouchPhase::Ended && IsUnderScreenPoint(touch.position)) {
                const ComponentRef<VRButton> self(this);
                HandleTap();
                if (!self || !IsActiveAndEnabled()) return;
            }
        }
    }
    // The desktop's left mouse button acts as one more finger, unless a touch is under way.
    if (mPressedFinger) return;
    if (input.GetMouseButtonDown(MouseButton::Left)) {
        mMousePressed = IsUnderScreenPoint(input.MousePosition());
    } else if (mMousePressed && input.GetMouseButtonUp(MouseButton::Left)) {
        mMousePressed = false;
        if (IsUnderScreenPoint(input.MousePosition())) HandleTap();
    }
}

}  // namespace vr360
