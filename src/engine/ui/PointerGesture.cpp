/*
 * Turns a tap, click or drag into a list of touch frames and feeds them to the engine's Input one
 * at a time. The factory functions only record what is wanted; the first Step calls Begin, which
 * finds the target point and fills mSequence, and each Step then passes on one entry. Call Step
 * once before each frame until it returns Last or Failed. Each sequence ends with an empty entry,
 * so a finished gesture leaves no touch behind.
 */
#include "engine/ui/PointerGesture.h"

#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Ui.h"

namespace vr360 {
namespace {

Touch MakeTouch(glm::vec2 p, TouchPhase phase, glm::vec2 delta = glm::vec2(0.0f)) {
    Touch t;
    t.fingerId = 0;
    t.position = p;
    t.deltaPosition = delta;
    t.phase = phase;
    return t;
}

// Press and release need separate frames; the empty third one takes the ended touch away again.
std::vector<std::vector<Touch>> TapSequence(glm::vec2 p) {
    return {{MakeTouch(p, TouchPhase::Began)}, {MakeTouch(p, TouchPhase::Ended)}, {}};
}

// The range is half open: on a screen 800 pixels wide, x may be 0 or 799.5 but not 800.
bool OnScreen(glm::vec2 p) {
    return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(Screen::Width()) && p.y < static_cast<float>(Screen::Height());
}

}  // namespace

std::optional<glm::vec2> ScreenPointOf(SceneObject& object, std::string& error) {
    if (auto* rt = object.GetComponent<RectTransform>()) {
        if (std::optional<Rect> r = rt->GetScreenRect()) {
            const glm::vec2 centre(r->x + r->width * 0.5f, r->y + r->height * 0.5f);
            if (!OnScreen(centre)) {
                error = "\"" + object.GetPath() + "\" is off the screen";
                return std::nullopt;
            }
            return centre;
        }
    }
    // Also reached by an object whose RectTransform is under no canvas, since that has no screen
    // rectangle.
    Camera* camera = Camera::Main();
    if (!camera) {
        error = "no camera shows \"" + object.GetPath() + "\"";
        return std::nullopt;
    }
    glm::vec3 centre = object.GetTransform().GetPosition();
    if (auto* drawable = object.GetComponent<Drawable>()) {
        centre = drawable->GetBounds().Center();
    } else if (auto* box = object.GetComponent<BoxCollider>()) {
        centre = box->GetTransform().TransformPoint(box->center);
    } else if (auto* sphere = object.GetComponent<SphereCollider>()) {
        centre = sphere->GetTransform().TransformPoint(sphere->center);
    }
    const glm::vec3 screen = camera->WorldToScreenPoint(centre);
    // A depth of zero or less is at or behind the camera, where x and y alone could still look on
    // screen.
    if (screen.z <= 0.0f || !OnScreen(glm::vec2(screen))) {
        error = "\"" + object.GetPath() + "\" is not in view";
        return std::nullopt;
    }
    return glm::vec2(screen);
}

PointerGesture PointerGesture::TapAt(glm::vec2 screenPixel) {
    PointerGesture g;
    g.mKind = Kind::Point;
    g.mPoint = screenPixel;
    return g;
}

PointerGesture PointerGesture::TapObject(std::string path) {
    PointerGesture g;
    g.mKind = Kind::Tap;
    g.mPath = std::move(path);
    return g;
}

PointerGesture PointerGesture::ClickObject(std::string path) {
    PointerGesture g;
    g.mKind = Kind::Click;
    g.mPath = std::move(path);
    return g;
}

PointerGesture PointerGesture::Drag(glm::vec2 deltaPerFrame, int frames) {
    PointerGesture g;
    g.mKind = Kind::Drag;
    g.mDelta = deltaPerFrame;
    g.mFrames = std::max(0, frames);
    return g;
}

bool PointerGesture::Begin(Engine& engine) {
    switch (mKind) {
        case Kind::Point: mSequence = TapSequence(mPoint); return true;
        case Kind::Drag: {
            // Three frames of (10, 0) on an 800 x 600 screen: down at (400, 300), moves to x =
            // 410, 420 and 430, up at 430, then the empty entry, six in all.
            glm::vec2 p(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
            mSequence.push_back({MakeTouch(p, TouchPhase::Began)});
            for (int i = 0; i < mFrames; ++i) {
                p += mDelta;
                mSequence.push_back({MakeTouch(p, TouchPhase::Moved, mDelta)});
            }
            mSequence.push_back({MakeTouch(p, TouchPhase::Ended)});
            mSequence.push_back({});
            return true;
        }
        case Kind::Tap:
        case Kind::Click: break;
    }
    SceneObject* object = engine.GetScene().Find(mPath);
    if (!object) {
        mError = "no active object \"" + mPath + "\"";
        return false;
    }
    if (mKind == Kind::Click) {
        if (!object->GetComponent<Selectable>()) {
            mError = "\"" + mPath + "\" is no button or toggle";
            return false;
        }
        // Without this check ScreenPointOf would fall back to the camera and give a point where
        // the 2D UI has no such control.
        if (!object->GetComponent<RectTransform>() || !object->GetComponent<RectTransform>()->GetCanvas()) {
            mError = "\"" + mPath + "\" is not on a canvas";
            return false;
        }
    }
    std::optional<glm::vec2> point = ScreenPointOf(*object, mError);
    if (!point) return false;
    mSequence = TapSequence(*point);
    return true;
}

GestureStep PointerGesture::Step(Engine& engine) {
    // The target is resolved once; if it moves during the gesture, the touches do not follow it.
    if (!mStarted) {
        mStarted = true;
        if (!Begin(engine)) return GestureStep::Failed;
    }
    // Calls after the end leave Input as it is.
    if (mNext >= mSequence.size()) return GestureStep::Last;
    engine.GetInput().SetTouches(mSequence[mNext]);
    ++mNext;
    return mNext >= mSequence.size() ? GestureStep::Last : GestureStep::More;
}

}  // namespace vr360
