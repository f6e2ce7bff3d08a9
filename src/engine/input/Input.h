#pragma once
// Input: what the user does in this frame. Touches with their phases and movement, keys held
// and pressed, the mouse, and the back key.
//
// The platform layer (the window) or a test writes the state before each frame with
// SetTouches / SetKey / SetMouse...; the engine calls EndFrame() when a frame is over, which
// keeps that frame's keys so that "pressed this frame" can be told in the next one.
// On the desktop the back key is Escape; on Android it is the system back key, which the
// platform reports as Escape too. Both have one, so HasBackKey() is true on both.
//
// Threads: main thread only.

#include <array>
#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

namespace vr360 {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};       // screen pixels, origin bottom left
    glm::vec2 deltaPosition{0.0f};  // movement since the previous frame, pixels
    TouchPhase phase = TouchPhase::Began;
};

// Shift stands for either shift key; Digit9 and Digit0 for the number row's keys.
enum class Key : int { Escape, Left, Right, Up, Down, Space, Enter, Tab, M, G, R, F, F11, J, L, Shift, Digit9, Digit0, C, Count };

enum class MouseButton : int { Left, Right, Middle, Count };

class Input {
public:
    // Engine: the end of a frame.
    void EndFrame();

    // Touches of this frame.
    std::size_t TouchCount() const { return mTouches.size(); }
    const Touch& GetTouch(std::size_t index) const { return mTouches.at(index); }
    const std::vector<Touch>& Touches() const { return mTouches; }
    void SetTouches(std::vector<Touch> touches) { mTouches = std::move(touches); }

    // Keys: held in this frame, pressed this frame, released this frame. A key that went down
    // since the previous frame counts as held in this one even when it is already up again, so
    // a press and release that arrive between two frames is not lost.
    bool GetKey(Key key) const { return mKeys[Index(key)] || mPressedSinceFrame[Index(key)]; }
    bool GetKeyDown(Key key) const { return GetKey(key) && !mPreviousKeys[Index(key)]; }
    bool GetKeyUp(Key key) const { return !GetKey(key) && mPreviousKeys[Index(key)]; }
    void SetKey(Key key, bool held) {
        mKeys[Index(key)] = held;
        if (held) mPressedSinceFrame[Index(key)] = true;
    }

    // The back key: Escape on the desktop, the system back key on Android.
    // A back press acts once: GetBackKeyDown() is true only in the frame the key goes down, and
    // never for a press that was already down when the current scene loaded. So a press held
    // for a few frames leaves one scene and does not act again in the scene it opened (the new
    // scene would otherwise see it still down and go back, or open the quit alert, once more).
    // Scenes test this, never whether the key is held.
    static bool HasBackKey() { return true; }
    bool GetBackKeyDown() const { return GetKeyDown(Key::Escape) && !mBackPressBeforeLoad; }
    // Engine: a scene was loaded in this frame; a back press down now belongs to the scene before.
    void OnSceneLoaded() { mBackPressBeforeLoad = GetKey(Key::Escape); }

    // Mouse, in screen pixels with origin bottom left.
    glm::vec2 MousePosition() const { return mMousePosition; }
    glm::vec2 MouseDelta() const { return mMousePosition - mPreviousMousePosition; }
    bool GetMouseButton(MouseButton button) const { return mMouse[Index(button)]; }
    bool GetMouseButtonDown(MouseButton button) const { return mMouse[Index(button)] && !mPreviousMouse[Index(button)]; }
    bool GetMouseButtonUp(MouseButton button) const { return !mMouse[Index(button)] && mPreviousMouse[Index(button)]; }
    void SetMousePosition(glm::vec2 position) { mMousePosition = position; }
    void SetMouseButton(MouseButton button, bool held) { mMouse[Index(button)] = held; }
    // The mouse wheel's turn in this frame, in notches: positive away from the user (zoom in).
    float WheelDelta() const { return mWheelDelta; }
    void AddWheel(float notches) { mWheelDelta += notches; }

    // Whether the next frame has input to see without a new event: a key, mouse button or
    // finger held (what is held acts every frame), or a key whose release the frame just run has
    // not shown yet (pressed and let go within one frame).
    bool NeedsNextFrame() const;

    void Clear();

private:
    template <class E>
    static std::size_t Index(E e) { return static_cast<std::size_t>(e); }

    std::vector<Touch> mTouches;
    std::array<bool, static_cast<std::size_t>(Key::Count)> mKeys{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> mPreviousKeys{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> mPressedSinceFrame{};
    std::array<bool, static_cast<std::size_t>(MouseButton::Count)> mMouse{};
    std::array<bool, static_cast<std::size_t>(MouseButton::Count)> mPreviousMouse{};
    glm::vec2 mMousePosition{0.0f};
    glm::vec2 mPreviousMousePosition{0.0f};
    float mWheelDelta = 0.0f;
    // The back key has been down since before the current scene loaded; cleared on release.
    bool mBackPressBeforeLoad = false;
};

}  // namespace vr360
