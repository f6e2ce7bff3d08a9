/*
 * Turns keys, skip buttons, finger or mouse drags and a dwelling gaze into seeks of one video
 * player, and draws the position on the bar. Skips, drags and gaze all end in SeekTo, which limits
 * the target. A drag or a gaze keeps its point as a fraction from 0 to 1 and seeks only when the
 * finger lifts or the radial timer completes. Update draws last, so the knob already shows this
 * frame's drag or gaze point.
 */
#include "players/MovieTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/AppObject.h"
#include "engine/Engine.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/TextMesh.h"
#include "vr/CameraRotateGesture.h"
#include "vr/VRButton.h"

namespace vr360 {

namespace {

void SetLabel(const ObjectRef& object, const std::string& text) {
    SceneObject* o = object.Get();
    if (!o) return;
    // This runs every frame; the comparison keeps SetText to the frames where the text changes,
    // about once a second for a playing movie.
    if (auto* mesh = o->GetComponent<TextMesh>(); mesh && mesh->GetText() != text) mesh->SetText(text);
}

CameraRotateGesture* ViewTurn() {
    const Camera* camera = Camera::Main();
    return camera ? camera->GetSceneObject()->GetComponent<CameraRotateGesture>() : nullptr;
}

}  // namespace

std::string MovieTimeline::FormatPlayTime(double seconds) {
    // Converting NaN, infinity or a value too large for the type to an integer is undefined, so
    // non-finite times are sorted out before the cast. They and negative times show as "0:00".
    const long total = std::isfinite(seconds) && seconds > 0.0 ? static_cast<long>(seconds) : 0L;
    // For 3725.9 seconds the total is 3725, giving 1 hour, 62 % 60 = 2 minutes and 5 seconds:
    // "1:02:05".
    const long h = total / 3600, m = (total / 60) % 60, s = total % 60;
    char text[32];
    if (h > 0) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
    }
    return text;
}

void MovieTimeline::Start() {
    auto bind = [this](const ObjectRef& object, double seconds) {
        SceneObject* o = object.Get();
        if (auto* button = o ? o->GetComponent<VRButton>() : nullptr) {
            // The sign of the captured seconds gives the direction, so one handler serves both
            // buttons.
            button->callbackOnSelectComplete = [this, seconds](SceneObject*) { SkipBy(seconds); };
        }
    };
    bind(mSkipBackButton, -kShortSkipSeconds);
    bind(mSkipAheadButton, kShortSkipSeconds);
    if (RadialTimer* timer = mRadialTimer.Get()) {
        const ComponentRef<MovieTimeline> self(this);
        mTimerSubscription = timer->OnSelectionComplete.Subscribe(*this, [self] {
            MovieTimeline* timeline = self.Get();
            // The timer's completion carries no position: the point comes from mGazeFraction, and
            // without one nothing is sought.
            if (!timeline || !timeline->mGazeFraction) return;
            const float at = *timeline->mGazeFraction;
            timeline->SeekToFraction(at);
            // The ring stays full until the gaze moves on or leaves; no second seek meanwhile.
        });
    }
}

void MovieTimeline::Update() {
    ReadKeys();
    FollowPointer();
    FollowGaze();
    ShowPosition();
}

// Lets go without seeking. A view turn held off by a drag is given back and the ring is hidden
// here, as Update will not do it while the component is disabled.
void MovieTimeline::OnDisable() {
    EndDrag(false);
    EndGaze();
}

void MovieTimeline::FollowGaze() {
    SceneObject* bar = mSeekBar.Get();
    auto* target = bar ? bar->GetComponent<GazeTarget>() : nullptr;
    VideoPlayer* player = mVideoPlayer.Get();
    SceneObject* camera = mCamera.Get();
    const bool seekable = player && player->IsPrepared() && player->Duration() > 0.0;
    if (!target || !target->IsOver() || !seekable || !camera) {
        EndGaze();
        return;
    }
    const Transform& eye = camera->GetTransform();
    const std::optional<float> at = FractionAlongRay(Ray{eye.GetPosition(), eye.Forward()});
    // The gaze is still over the bar but gives no point this frame: the dwell under way is kept.
    if (!at) return;
    // Measured from the point where the dwell began, not from the last frame's, so slow drift adds
    // up until it counts as a new point.
    if (mGazeFraction && std::abs(*at - *mGazeFraction) <= kGazeSlack) return;
    // A new point: its dwell starts from empty.
    mGazeFraction = at;
    if (RadialTimer* timer = mRadialTimer.Get()) timer->Show();
}

void MovieTimeline::EndGaze() {
    // FollowGaze comes here in every frame without a gaze on the bar; the test keeps Hide to the
    // end of a dwell that this bar started.
    if (!mGazeFraction) return;
    mGazeFraction.reset();
    if (RadialTimer* timer = mRadialTimer.Get()) timer->Hide();
}

void MovieTimeline::SeekTo(double seconds) {
    VideoPlayer* player = mVideoPlayer.Get();
    if (!player || !player->IsPrepared()) return;
    double to = std::max(0.0, seconds);
    // With a length of 120 s, a target of 500 becomes 119. The inner max covers movies shorter
    // than the margin: at 0.5 s the limit is 0, not -0.5. With an unknown length only the start
    // limits the target.
    if (player->Duration() > 0.0) to = std::min(to, std::max(0.0, player->Duration() - kEndMarginSeconds));
    player->Seek(to);
}

void MovieTimeline::SkipBy(double seconds) {
    if (VideoPlayer* player = mVideoPlayer.Get()) SeekTo(player->Time() + seconds);
}

void MovieTimeline::SeekToFraction(float fraction) {
    VideoPlayer* player = mVideoPlayer.Get();
    if (!player || player->Duration() <= 0.0) return;
    // At a length of 200 s, 0.25 seeks to 50; 1.0 asks for 200, which SeekTo pulls back to 199.
    SeekTo(std::clamp(static_cast<double>(fraction), 0.0, 1.0) * player->Duration());
}

void MovieTimeline::ReadKeys() {
    const Input& input = Engine::Current().GetInput();
    // Shift counts as held, J and L as pressed: one press makes one skip, and Shift must be down
    // by then.
    const double skip = input.GetKey(Key::Shift) ? kLongSkipSeconds : kShortSkipSeconds;
    if (input.GetKeyDown(Key::J)) SkipBy(-skip);
    if (input.GetKeyDown(Key::L)) SkipBy(skip);
    VideoPlayer* player = mVideoPlayer.Get();
    if (!player) return;
    if (input.GetKeyDown(Key::Digit9)) player->SetVolume(player->Volume() - kVolumeStep);
    if (input.GetKeyDown(Key::Digit0)) player->SetVolume(player->Volume() + kVolumeStep);
}

std::optional<float> MovieTimeline::FractionAtScreenPoint(const glm::vec2& screenPixel) const {
    const Camera* camera = Camera::Main();
    if (!camera) return std::nullopt;
    return FractionAlongRay(camera->ScreenPointToRay(screenPixel));
}

std::optional<float> MovieTimeline::FractionAlongRay(const Ray& ray) const {
    SceneObject* bar = mSeekBar.Get();
    if (!bar || mSeekBarHalfLength <= 0.0f) return std::nullopt;
    // The ray against the bar's own plane (its local z = 0), so a drag that slips off the
    // bar's thin strip still says where along it the finger is.
    const Transform& t = bar->GetTransform();
    const glm::vec3 origin = t.InverseTransformPoint(ray.origin);
    // The direction is the difference of two transformed points, so the bar's position cancels out
    // while its rotation and scale still count. It need not have unit length, because `along` is
    // measured in multiples of it.
    const glm::vec3 ahead = t.InverseTransformPoint(ray.origin + ray.direction) - origin;
    // A ray almost parallel to the plane has no usable crossing, and the division below would blow
    // up.
    if (std::abs(ahead.z) < 1e-6f) return std::nullopt;
    const float along = -origin.z / ahead.z;
    // The plane lies behind the ray's origin, or the origin is on it.
    if (along <= 0.0f) return std::nullopt;
    const float x = origin.x + ahead.x * along;
    // With a half length of 0.1, a crossing at x = 0.05 gives 0.15 / 0.2 = 0.75. Both values are
    // in the bar's local units.
    return std::clamp((x + mSeekBarHalfLength) / (2.0f * mSeekBarHalfLength), 0.0f, 1.0f);
}

bool MovieTimeline::PointerOnSeekBar(const glm::vec2& screenPixel) const {
    const Camera* camera = Camera::Main();
    SceneObject* bar = mSeekBar.Get();
    if (!camera || !bar || !bar->IsActiveInHierarchy()) return false;
    const auto hit = Physics::Raycast(camera->ScreenPointToRay(screenPixel));
    // The hit must be the bar itself: a hit on another collider, such as one in front of it, does
    // not start a drag.
    return hit && hit->collider && hit->collider->GetSceneObject() == bar;
}

void MovieTimeline::BeginDrag(const glm::vec2& screenPixel) {
    mDragFraction = FractionAtScreenPoint(screenPixel);
    // Callers read mDragFraction afterwards to learn whether the drag began; without a point the
    // view turn is left untouched.
    if (!mDragFraction) return;
    // The finger moves the knob, not the view.
    if (CameraRotateGesture* turn = ViewTurn()) {
        // Remembered so that EndDrag restores this state: a gesture that was already off stays
        // off.
        mTurnWasOn = turn->IsEnabled();
        turn->SetEnabled(false);
    }
}

// The seek comes first because it needs mDragFraction, which is cleared below. Without a drag
// under way, as OnDisable may call it, mTurnWasOn is empty and the view turn is not touched.
void MovieTimeline::EndDrag(bool seek) {
    if (seek && mDragFraction) SeekToFraction(*mDragFraction);
    if (mTurnWasOn) {
        if (CameraRotateGesture* turn = ViewTurn()) turn->SetEnabled(*mTurnWasOn);
    }
    mTurnWasOn.reset();
    mDragFinger.reset();
    mMouseDrag = false;
    mDragFraction.reset();
}

void MovieTimeline::FollowPointer() {
    // Taps belong to the hand-held modes; in the viewer the gaze does the seeking.
    VideoPlayer* player = mVideoPlayer.Get();
    const bool seekable = player && player->IsPrepared() && player->Duration() > 0.0;
    if (AppObject::isVRMode() || !seekable) {
        // The mode changed or the player stopped being seekable during the drag: it is dropped
        // without a seek.
        if (mDragFinger || mMouseDrag) EndDrag(false);
        return;
    }
    const Input& input = Engine::Current().GetInput();
    for (const Touch& touch : input.Touches()) {
        // The first finger to go down on the bar holds it; other touches are ignored until it lets
        // go.
        if (!mDragFinger && !mMouseDrag && touch.phase == TouchPhase::Began && PointerOnSeekBar(touch.position)) {
            BeginDrag(touch.position);
            if (mDragFraction) mDragFinger = touch.fingerId;
        } else if (mDragFinger && touch.fingerId == *mDragFinger) {
            // A miss keeps the last point. This comes before the phase tests so that the lifting
            // position counts for the seek.
            if (const auto at = FractionAtScreenPoint(touch.position)) mDragFraction = at;
            if (touch.phase == TouchPhase::Ended) EndDrag(true);
            if (touch.phase == TouchPhase::Canceled) EndDrag(false);
        }
    }
    // The desktop's left mouse button acts as one more finger, unless a touch is under way.
    if (mDragFinger) return;
    if (!mMouseDrag && input.GetMouseButtonDown(MouseButton::Left) && PointerOnSeekBar(input.MousePosition())) {
        BeginDrag(input.MousePosition());
        mMouseDrag = mDragFraction.has_value();
    } else if (mMouseDrag) {
        if (const auto at = FractionAtScreenPoint(input.MousePosition())) mDragFraction = at;
        // Asks whether the button is still held, not for a release event, so a release that went
        // unnoticed still ends the drag.
        if (!input.GetMouseButton(MouseButton::Left)) EndDrag(true);
    }
}

void MovieTimeline::ShowPosition() {
    VideoPlayer* player = mVideoPlayer.Get();
    if (!player) return;
    const double duration = player->Duration();
    const double time = player->Time();
    SetLabel(mElapsedText, FormatPlayTime(time));
    SetLabel(mTotalText, duration > 0.0 ? FormatPlayTime(duration) : std::string());
    float fraction = duration > 0.0 ? static_cast<float>(std::clamp(time / duration, 0.0, 1.0)) : 0.0f;
    // Only the fill and the knob follow a drag or gaze; the labels keep the player's own time. The
    // gaze is applied last and wins.
    if (mDragFraction) fraction = *mDragFraction;
    if (mGazeFraction) fraction = *mGazeFraction;
    const float left = -mSeekBarHalfLength;
    const float length = 2.0f * mSeekBarHalfLength;
    if (SceneObject* fill = mSeekFill.Get()) {
        Transform& t = fill->GetTransform();
        const glm::vec3 p = t.GetLocalPosition();
        // The quad scales about its centre, so the centre moves by half the width to hold the left
        // edge still. With a half length of 0.1 and a fraction of 0.25 the width is 0.05, the
        // centre -0.075 and the knob at -0.05.
        t.SetLocalPosition(glm::vec3(left + fraction * length * 0.5f, p.y, p.z));
        const glm::vec3 s = t.GetLocalScale();
        // The smallest width keeps the scale off zero, where the transform could not be inverted.
        t.SetLocalScale(glm::vec3(std::max(fraction * length, 1e-4f), s.y, s.z));
    }
    if (SceneObject* knob = mSeekKnob.Get()) {
        // Without a length there is no place on the bar to show.
        knob->SetActive(duration > 0.0);
        Transform& t = knob->GetTransform();
        const glm::vec3 p = t.GetLocalPosition();
        t.SetLocalPosition(glm::vec3(left + fraction * length, p.y, p.z));
    }
}

}  // namespace vr360
