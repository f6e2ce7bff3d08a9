#pragma once
// Head tracking: the orientation of the viewer's head (the phone), which the camera follows in
// the motion-following and stereo modes (TrackedCamera).
//
// Sources, behind one interface:
//   SensorPoseSource   the device's gyroscope through SDL's sensor API, integrated per frame
//                      (a landscape phone; axes turned into the engine's left-handed frame);
//   DesktopPoseSource  a desktop without sensors: mouse look while the right button is held or
//                      after the M key toggled it on, and the arrow keys;
//   FixedPoseSource    an orientation set from outside (tests, a machine without either).
// Which source a platform starts with is its own (OpenPlatformPoseSource, below; desktop:
// DesktopHeadPose.cpp picks the gyroscope when one is present, else mouse look; the browser:
// DeviceOrientationEvent). Tests and scripted runs set a source of their own (SetSource).
//
// Hold(orientation) pins the reported orientation whatever the source says (a scripted run
// that turns the view to a target); Hold(none) lets the source speak again, as it was;
// Release() lets it speak again from the held orientation.
//
// Threads: main thread only. HeadTracking owns its source; each engine has its own
// HeadTracking (Current()), made on first use and destroyed with the engine.
// Failures: a source that cannot be opened (no gyroscope, no permission) is none, and the
// platform falls back to one that can (the desktop's mouse look); orientation never fails.

#include <memory>
#include <optional>
#include <cstdint>

#include <glm/gtc/quaternion.hpp>

namespace vr360 {

class Input;

class HeadPoseSource {
public:
    virtual ~HeadPoseSource() = default;
    virtual const char* Name() const = 0;
    // Once per frame, with that frame's input and frame time.
    virtual void Update(const Input& input, float deltaSeconds) = 0;
    virtual glm::quat Orientation() const = 0;
    // The current orientation becomes straight ahead.
    virtual void Recenter() = 0;
    // The head now points at `orientation` (it was turned there from outside, see
    // HeadTracking::Release); later motion goes on from there. A source that can only measure
    // motion keeps its own orientation.
    virtual void TurnTo(const glm::quat& /*orientation*/) {}
    // True when the orientation comes from the device's own motion sensors (a gyroscope, the
    // browser's device orientation): motion and viewer modes can then follow the user's head.
    virtual bool FollowsDeviceMotion() const { return false; }
};

class DesktopPoseSource : public HeadPoseSource {
public:
    static constexpr float kMouseDegreesPerPixel = 0.2f;
    static constexpr float kKeyDegreesPerSecond = 90.0f;
    static constexpr float kMaxPitchDegrees = 89.0f;

    const char* Name() const override { return "desktop"; }
    void Update(const Input& input, float deltaSeconds) override;
    glm::quat Orientation() const override;
    void Recenter() override { mPitchDegrees = mHeadingDegrees = 0.0f; }
    void TurnTo(const glm::quat& orientation) override;
    bool IsMouseLookToggled() const { return mToggled; }

private:
    float mPitchDegrees = 0.0f;
    float mHeadingDegrees = 0.0f;
    bool mToggled = false;
};

class FixedPoseSource : public HeadPoseSource {
public:
    const char* Name() const override { return "fixed"; }
    void Update(const Input&, float) override {}
    glm::quat Orientation() const override { return mOrientation; }
    void Recenter() override { mOrientation = glm::quat(1, 0, 0, 0); }
    void TurnTo(const glm::quat& orientation) override { mOrientation = orientation; }
    void SetOrientation(const glm::quat& orientation) { mOrientation = orientation; }

private:
    glm::quat mOrientation{1, 0, 0, 0};
};

class SensorPoseSource : public HeadPoseSource {
public:
    // None when the device has no gyroscope (or SDL's sensor API cannot be started).
    static std::unique_ptr<SensorPoseSource> Open();
    ~SensorPoseSource() override;

    const char* Name() const override { return "gyroscope"; }
    bool FollowsDeviceMotion() const override { return true; }
    void Update(const Input& input, float deltaSeconds) override;
    glm::quat Orientation() const override { return mOrientation; }
    void Recenter() override { mOrientation = glm::quat(1, 0, 0, 0); }
    void TurnTo(const glm::quat& orientation) override { mOrientation = orientation; }

private:
    explicit SensorPoseSource(void* sensor) : mSensor(sensor) {}
    void* mSensor;  // SDL_Sensor*, kept opaque so that this header needs no SDL
    glm::quat mOrientation{1, 0, 0, 0};
};

// The platform's first choice of source, opened when the app first asks for the head's
// orientation; never none. One definition a platform, chosen at link time.
std::unique_ptr<HeadPoseSource> OpenPlatformPoseSource();

class HeadTracking {
public:
    // The current engine's head tracking (main thread, an engine is current).
    static HeadTracking& Current();

    // Replaces the source (none: the platform's again, OpenPlatformPoseSource).
    void SetSource(std::unique_ptr<HeadPoseSource> source);
    HeadPoseSource& Source();

    // Updates the source once per frame; later calls in the same frame do nothing.
    void Update(const Input& input, float deltaSeconds, std::uint64_t frame);
    glm::quat Orientation();

    void Hold(std::optional<glm::quat> orientation) { mHeld = orientation; }
    bool IsHeld() const { return mHeld.has_value(); }
    // Ends a hold with the head left where it was held, as a person's head stays where it last
    // looked: the source is turned there and speaks again from that orientation.
    void Release();
    // The heading the head points at now becomes heading 0 (the content's front); its pitch
    // and roll stay. Later motion goes on from there; a held orientation turns with it. A
    // source that cannot be turned (TurnTo does nothing) starts over straight ahead instead.
    void RecenterHeading() { TurnHeadingTo(0.0f); }
    // The same, with the heading the head points at now becoming `degrees` (a linked view).
    void TurnHeadingTo(float degrees);

private:
    std::unique_ptr<HeadPoseSource> mSource;
    std::optional<glm::quat> mHeld;
    std::optional<std::uint64_t> mLastFrame;
};

}  // namespace vr360
