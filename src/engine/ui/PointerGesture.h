#pragma once
// PointerGesture: pointing as a person does it, for scripted runs and tests: a tap on a 3D
// object (touch down at its projected centre, up on the next frame), a click on a 2D UI control
// (the same at its rectangle's centre), a drag of one finger from the screen's centre. A gesture
// is a short sequence of frames of touch input; each Step sets the touches for the frame about to
// run. The script commands tap, click and drag (app/PointerCommands.h) are made of these.
//
// Threads: main thread only.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/Input.h"

namespace vr360 {

class Engine;
class SceneObject;

enum class GestureStep { More, Last, Failed };

class PointerGesture {
public:
    static PointerGesture TapAt(glm::vec2 screenPixel);
    // The object is looked up when the gesture starts (its first step).
    static PointerGesture TapObject(std::string path);
    static PointerGesture ClickObject(std::string path);
    static PointerGesture Drag(glm::vec2 deltaPerFrame, int frames);

    // Sets the touches for the coming frame. Last: this was the final frame; Failed: see Error().
    GestureStep Step(Engine& engine);
    const std::string& Error() const { return mError; }

private:
    enum class Kind { Point, Tap, Click, Drag };
    bool Begin(Engine& engine);
    Kind mKind = Kind::Point;
    std::string mPath;
    glm::vec2 mPoint{0.0f};
    glm::vec2 mDelta{0.0f};
    int mFrames = 0;
    bool mStarted = false;
    std::size_t mNext = 0;
    std::vector<std::vector<Touch>> mSequence;
    std::string mError;
};

// Where a tap on the object lands on the screen: the centre of its UI rectangle, or else the
// centre of its renderer's bounds (its collider's, its position's) seen by the main camera.
// None, with the reason, when it is not on the screen.
std::optional<glm::vec2> ScreenPointOf(SceneObject& object, std::string& error);

}  // namespace vr360
