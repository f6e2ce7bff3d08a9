#pragma once
// StereoRenderer: draws the stereo display while the head-mounted display layer runs, and the
// gaze kit's overlay (reticle, ring, fade) in every mode.
//
// Stereo: the main camera is drawn twice into an offscreen target, once per eye, each eye moved
// half the profile's inter-lens distance sideways and given the profile's field of view; then
// each half is drawn to the screen through the lens's barrel distortion (k1, k2), with a divider
// between the eyes and the gear button at the top centre. A tap or left click on the gear presses
// the layer's settings button for that frame (checked in the input phase).
//
// The reticle and its ring are drawn into each eye at the gaze point as that eye sees it, so
// they lie at the depth of what the gaze rests on (ReticleLayout). Reticle, ring and gear are
// shapes by distance in the fragment shader, with edges one pixel soft; the eye views themselves
// are multisampled on a GPU that can (not on a software rasteriser, where it costs too much).
// A camera whose scene is mostly text (the lists) has its eyes drawn twice as fine each way
// (`Camera::viewerEyeScale`) and brought down to the screen by the lens pass, so that small
// glyphs keep their thin strokes. Only where an eye is narrower than 800 pixels (1280x720, an
// upright phone): on the software rasteriser a list's stereo frame at 1280x720 took about 75 ms
// instead of 47 (median, a loaded machine); wider eyes have the pixels already, and drawing them
// finer would cost four times their fill. The players keep one pixel a pixel.
//
// Threads: main thread only. Made after the Graphics it draws with and gone before it; it tells
// the display layer that a display exists while it lives.

#include <array>
#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Eye.h"
#include "engine/render/Screen.h"
#include "engine/xr/ReticleLayout.h"

namespace vr360 {

class Camera;
class EyeRaycaster;
class FrameSignature;
class Graphics;
class RadialTimer;
class Reticle;

class StereoRenderer {
public:
    static constexpr float kGearSizePixels = 56.0f;
    // Samples per pixel of the eye views, where the GPU offers them (none on a software rasteriser).
    static constexpr int kEyeSamples = 4;
    static constexpr int kMaxEyeScale = 2;
    static constexpr float kFinerEyesBelowPixels = 800.0f;
    // Phones are about this wide in landscape; it places the lens centres on the screen.
    static constexpr float kAssumedScreenWidthMeters = 0.13f;

    explicit StereoRenderer(Graphics& graphics);
    ~StereoRenderer();
    StereoRenderer(const StereoRenderer&) = delete;
    StereoRenderer& operator=(const StereoRenderer&) = delete;

    // The gear button on a screen of this size, pixels from the bottom left.
    static Rect GearRect(int screenWidth, int screenHeight);

    // The two eyes' matrices for `camera` on a screen of this size (each over its EyeViewport):
    // left eye first.
    struct EyeView {
        Eye eye = Eye::Left;
        glm::mat4 view{1.0f};
        glm::mat4 projection{1.0f};
    };
    static std::array<EyeView, 2> EyeViews(const Camera& camera, int screenWidth, int screenHeight);

private:
    // What the gaze overlay draws this frame.
    struct Gaze {
        const EyeRaycaster* raycaster = nullptr;
        const Reticle* reticle = nullptr;
        const RadialTimer* timer = nullptr;
        glm::vec3 pointWorld{0.0f};  // where the gaze ray ended
    };

    void CheckGear();
    void Draw();
    // What the overlay will draw this frame, for the window's digest of the frame.
    void Describe(FrameSignature& signature) const;
    // The stereo picture on a screen of w × h pixels, the eyes drawn `scale` times as fine.
    void DrawStereo(int w, int h, int scale);
    // How many times finer than the screen the eyes are drawn (each way): the main camera's
    // `viewerEyeScale`, at most kMaxEyeScale, where an eye is narrower than kFinerEyesBelowPixels.
    static int EyeScale(int screenWidth, int screenHeight);
    // None when no gaze ray is cast or neither the dot nor the ring shows.
    std::optional<Gaze> FindGaze() const;
    void BeginOverlay(const Rect& viewportPixels);
    void DrawReticle(const Gaze& gaze, const std::optional<ReticleLayout>& layout, const Rect& viewportPixels);
    void DrawFade(const Rect& viewportPixels);
    // The overlay's program always; the eyes' targets only while stereo draws (they are large,
    // and a hand-held start-up need not make them).
    bool EnsureResources(int width, int height, bool eyeTargets);
    void CreateMultisampleTarget(int width, int height);
    void FreeMultisampleTarget();
    void FreeResources();

    Graphics& mGraphics;
    int mOverlayId = 0;
    int mInputHookId = 0;
    std::uint32_t mProgram = 0;
    std::uint32_t mVao = 0;
    std::uint32_t mFramebuffer = 0;
    std::uint32_t mColour = 0;
    std::uint32_t mDepth = 0;
    // The eyes' multisampled target (none where the GPU has none), resolved into mColour.
    std::uint32_t mMsaaFramebuffer = 0;
    std::uint32_t mMsaaColour = 0;
    std::uint32_t mMsaaDepth = 0;
    int mTargetWidth = 0;
    int mTargetHeight = 0;
    std::size_t mWarmedLoad = 0;  // the scene load the eyes' target was warmed up for
    bool mGearHeld = false;
    bool mToldSoftware = false;  // the log line once
};

}  // namespace vr360
