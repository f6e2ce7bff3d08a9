/*
 * Hooks into Graphics with an overlay, an input-phase gear check and a callback that reports the
 * main camera's eye matrices. Each overlay draw first makes sure the program and, for stereo, the
 * offscreen target exist, and draws nothing if that fails. In stereo the eyes are rendered side by
 * side into that target with reticle and fades on top, resolved if multisampled, then warped onto
 * the window, and the divider and gear follow. Otherwise reticle and fades go straight over the
 * finished picture. The drawing and the callback share one eye-matrix calculation, so both
 * describe the same views.
 */
#include "engine/xr/StereoRenderer.h"

#include "engine/render/FrameSignature.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/gaze/Reticle.h"
#include "engine/gaze/ScreenFade.h"
#include "engine/render/Camera.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Graphics.h"
#include "engine/render/SoftwareGl.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneObject.h"
#include "engine/xr/EyeLayout.h"
#include "engine/xr/ReticleLayout.h"
#include "engine/xr/XrDisplay.h"

namespace vr360 {
namespace {

// One program draws every layer on a quad covering the current viewport; uMode picks the layer.
const char* kVertex = R"(#version 300 es
out vec2 vPos;
void main() {
    vec2 p = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vPos = p;
    gl_Position = vec4(p, 0.0, 1.0);
})";

// Reticle output is a white core over a black halo, divided by its own alpha because blending
// multiplies by alpha again: core 0 with halo 1 gives black at 0.35. For the ring, angles past the
// middle of the unfilled part are wrapped to negative, so the start edge is soft on both sides: at
// fill 0.25 the arc ends at 90 degrees, the switch lies at 225, and 350 becomes -10. In lens mode,
// points that fall outside the eye's picture come out black.
const char* kFragment = R"(#version 300 es
precision highp float;
in vec2 vPos;
out vec4 outColour;
uniform int uMode;          // 0 fill, 1 reticle and ring, 2 gear, 3 lens
uniform vec4 uColour;
uniform vec2 uAspect;       // viewport width / height, 1
uniform vec2 uCentre;       // reticle or gear centre, window pixels
uniform float uDotRadius;   // reticle sizes, pixels
uniform float uRingInner;
uniform float uRingOuter;
uniform float uFill;        // ring fill 0..1; < 0: no ring
uniform float uRingAlpha;
uniform float uGearRadius;  // pixels
uniform sampler2D uEyes;
uniform vec4 uEyeRect;      // the eye's part of the offscreen target, in texture units
uniform vec2 uLensCentre;   // in this viewport's -1..1 units
uniform vec2 uK;            // distortion k1, k2
uniform float uScale;       // -1..1 units per tan-angle
const float PI = 3.14159265;
// Coverage of a pixel whose centre lies `d` pixels inside an edge: shapes are drawn with soft
// one-pixel edges instead of stair steps.
float Cover(float d) { return clamp(d + 0.5, 0.0, 1.0); }
void main() {
    if (uMode == 0) { outColour = uColour; return; }
    if (uMode == 1) {
        vec2 p = gl_FragCoord.xy - uCentre;
        float r = length(p);
        // White shapes with a faint dark halo, so they read on bright and dark scenes alike.
        float core = Cover(uDotRadius - r) * uColour.a;
        float halo = Cover(uDotRadius + 1.5 - r) * uColour.a;
        if (uFill >= 0.0) {
            float band = min(Cover(r - uRingInner), Cover(uRingOuter - r));
            float bandHalo = min(Cover(r - uRingInner + 1.5), Cover(uRingOuter + 1.5 - r));
            // Filled clockwise from the top; the distance to the filled arc's ends is measured
            // along the ring's middle so both ends are soft too.
            float angle = atan(p.x, p.y);
            float t = angle < 0.0 ? angle + 2.0 * PI : angle;
            float end = uFill * 2.0 * PI;
            float filled;
            if (uFill <= 0.0) filled = 0.0;
            else if (uFill >= 1.0) filled = 1.0;
            else {
                float ts = t > end + (2.0 * PI - end) * 0.5 ? t - 2.0 * PI : t;
                filled = Cover(min(ts, end - ts) * 0.5 * (uRingInner + uRingOuter));
            }
            core = max(core, band * mix(0.3, 1.0, filled) * uRingAlpha);
            halo = max(halo, bandHalo * uRingAlpha);
        }
        float a = core + 0.35 * halo * (1.0 - core);
        if (a <= 0.0) discard;
        outColour = vec4(uColour.rgb * core / a, a);
        return;
    }
    if (uMode == 2) {
        // Eight parallel-sided teeth on a ring with a hole, all edges by distance in pixels.
        vec2 p = gl_FragCoord.xy - uCentre;
        float r = length(p);
        float seg = 2.0 * PI / 8.0;
        float rel = mod(atan(p.y, p.x) + seg * 0.5, seg) - seg * 0.5;
        float side = r * abs(sin(rel));
        float tooth = min(Cover(0.17 * uGearRadius - side), Cover(0.94 * uGearRadius - r));
        float body = Cover(0.72 * uGearRadius - r);
        float hole = Cover(r - 0.30 * uGearRadius);
        float a = max(body, tooth) * hole * uColour.a;
        if (a <= 0.0) discard;
        outColour = vec4(uColour.rgb, a);
        return;
    }
    vec2 p = vPos * uAspect;
    vec2 q = (p - uLensCentre * uAspect) / uScale;
    float r2 = dot(q, q);
    vec2 src = q * (1.0 + uK.x * r2 + uK.y * r2 * r2) * uScale / uAspect;
    vec2 uv = src * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) { outColour = vec4(0, 0, 0, 1); return; }
    outColour = vec4(texture(uEyes, uEyeRect.xy + uv * uEyeRect.zw).rgb, 1.0);
})";

// Scales -1..1 coordinates so that one unit is half the viewport's height both ways; a 640x720
// viewport gives (0.889, 1). The floor of 1 on the height avoids dividing by zero in an empty
// viewport.
glm::vec2 AspectOf(const Rect& r) { return {r.width / std::max(1.0f, r.height), 1.0f}; }

}  // namespace

// The callbacks registered here capture this object's address, so it must stay where it is until
// the destructor has withdrawn them.
StereoRenderer::StereoRenderer(Graphics& graphics) : mGraphics(graphics) {
    mOverlayId = graphics.AddOverlay([this] { Draw(); }, [this](FrameSignature& signature) { Describe(signature); });
    mInputHookId = graphics.GetEngine().AddFrameHook(FramePhase::Input, [this] { CheckGear(); });
    XrDisplay::Current().SetDisplayAvailable(graphics.CanDraw());
    // While stereo runs the main camera is seen through the two eyes: what it sees is theirs.
    graphics.SetCameraViews([this](const Camera& camera) {
        // Stays empty unless stereo runs, drawing is possible and the camera asked about is the
        // main one, recognised by its address.
        std::vector<glm::mat4> views;
        if (!XrDisplay::Current().IsStereoRunning() || !mGraphics.CanDraw() || &camera != Camera::Main()) return views;
        const glm::ivec2 size = mGraphics.GetWindow()->DrawableSize();
        for (const EyeView& eye : EyeViews(camera, size.x, size.y)) views.push_back(eye.projection * eye.view);
        return views;
    });
}

// Withdraws the callbacks before freeing what they draw with, so none can run on a dead object.
// Graphics and its engine must still be alive here.
StereoRenderer::~StereoRenderer() {
    mGraphics.SetCameraViews({});
    mGraphics.RemoveOverlay(mOverlayId);
    mGraphics.GetEngine().RemoveFrameHook(mInputHookId);
    XrDisplay::Current().SetDisplayAvailable(false);
    FreeResources();
}

// Centred, 8 pixels below the top edge, with y counted upwards: on 1280x720 the square starts at
// (612, 656) and ends at y 712. Drawing and hit testing both use this rectangle, so they move
// together.
Rect StereoRenderer::GearRect(int screenWidth, int screenHeight) {
    return Rect{screenWidth * 0.5f - kGearSizePixels * 0.5f, screenHeight - kGearSizePixels - 8.0f, kGearSizePixels,
                kGearSizePixels};
}

// Turns the state of touches and mouse into single presses by comparing this frame with the last
// one, so it has to run once per frame.
void StereoRenderer::CheckGear() {
    XrDisplay& display = XrDisplay::Current();
    if (!display.IsStereoRunning()) {
        // Forgetting the hold while stereo is off means a finger already resting on the gear when
        // stereo starts counts as a new press.
        mGearHeld = false;
        return;
    }
    const Rect gear = GearRect(Screen::Width(), Screen::Height());
    const Input& input = mGraphics.GetEngine().GetInput();
    bool down = false;
    for (const Touch& t : input.Touches()) {
        // Touches and mouse feed one flag, so a frame in which both report the gear still gives
        // one press. A cancelled touch does not count as down.
        if (t.phase != TouchPhase::Canceled && gear.Contains(t.position.x, t.position.y)) down = true;
    }
    if (input.GetMouseButton(MouseButton::Left) && gear.Contains(input.MousePosition().x, input.MousePosition().y)) down = true;
    // A press counts once, in the frame the finger or button comes down on the gear.
    if (down && !mGearHeld) display.PressSettingsButton();
    // The hold follows the position as well as the contact: sliding off the gear clears it, and
    // sliding back on presses again.
    mGearHeld = down;
}

// The result is between 1 and kMaxEyeScale. With a camera setting of 2, an eye 640 pixels wide is
// drawn at 2, while one of 800 or more stays at 1.
int StereoRenderer::EyeScale(int screenWidth, int screenHeight) {
    const Camera* camera = Camera::Main();
    if (!camera || camera->viewerEyeScale <= 1) return 1;
    // Wide eyes have the pixels already; finer drawing pays where an eye is narrow.
    if (EyeViewport(Eye::Left, screenWidth, screenHeight).width >= kFinerEyesBelowPixels) return 1;
    // The cap matters because cost grows with the square: a scale of 2 already means four times
    // the pixels in colour, depth and samples.
    return std::min(camera->viewerEyeScale, kMaxEyeScale);
}

// Called before each draw, and cheap once everything exists at the right size. False means the
// overlay cannot be drawn this frame. Width and height are those of the whole target, both eyes
// together and already scaled.
bool StereoRenderer::EnsureResources(int width, int height, bool eyeTargets) {
    if (!mProgram) {
        mProgram = BuildGlProgram("Stereo/LensDistortion", kVertex, kFragment);
        if (!mProgram) return false;
        // The vertex shader builds its corners from gl_VertexID, so this array holds no
        // attributes; one still has to be bound for the draw calls.
        glGenVertexArrays(1, &mVao);
    }
    // Without stereo an existing target is left as it is, so returning to stereo at the same size
    // needs no rebuild.
    if (eyeTargets && (width != mTargetWidth || height != mTargetHeight || !mFramebuffer)) {
        // The old objects are deleted before their names are overwritten below; otherwise every
        // resize would leak a full set.
        if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
        if (mColour) glDeleteTextures(1, &mColour);
        if (mDepth) glDeleteRenderbuffers(1, &mDepth);
        glGenTextures(1, &mColour);
        glBindTexture(GL_TEXTURE_2D, mColour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has a single level, and GL's default minifying filter expects mipmaps, so
        // without this setting the lens pass would read an incomplete texture. Linear reads also
        // blend neighbouring texels when the eyes are drawn finer than the screen.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &mDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mDepth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            Log::Error("Stereo target incomplete");
            return false;
        }
        // The size is remembered only after the completeness check, so a size that failed is tried
        // again at the next draw.
        mTargetWidth = width;
        mTargetHeight = height;
        CreateMultisampleTarget(width, height);
    }
    return true;
}

// Leaves the multisample names at zero whenever such a target is not wanted or not possible, and
// DrawStereo picks its path by that. Size and colour format must match the texture target, since
// resolving samples by a blit allows neither scaling nor, on OpenGL ES, a change of format.
void StereoRenderer::CreateMultisampleTarget(int width, int height) {
    // Done before any early return, so a target of the previous size never outlives a resize.
    FreeMultisampleTarget();
    // A software rasteriser draws the eyes straight into the texture: there four samples a
    // pixel (and their resolve) cost about a third of a stereo frame, while the reticle, ring
    // and gear are soft-edged in the shader anyway and the lens pass's filtered reads soften
    // the rest.
    if (IsSoftwareGl()) {
        if (!mToldSoftware) Log::Info("Stereo: software rasteriser; eye views drawn without multisampling");
        mToldSoftware = true;
        return;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const GLsizei samples = std::min<GLint>(kEyeSamples, maxSamples);
    // Fewer than two samples smooth nothing, and the resolve would be pure cost.
    if (samples < 2) return;
    glGenRenderbuffers(1, &mMsaaColour);
    glBindRenderbuffer(GL_RENDERBUFFER, mMsaaColour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &mMsaaDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, mMsaaDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &mMsaaFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mMsaaFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mMsaaColour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mMsaaDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Without it the eyes are drawn straight into the texture, edges unsmoothed.
    if (!complete) {
        Log::Info("Stereo: no multisampled eye target; edges are drawn without smoothing");
        FreeMultisampleTarget();
    }
}

// Zeroing the names makes a second call harmless and sends DrawStereo to the plain framebuffer.
void StereoRenderer::FreeMultisampleTarget() {
    if (mMsaaFramebuffer) glDeleteFramebuffers(1, &mMsaaFramebuffer);
    if (mMsaaColour) glDeleteRenderbuffers(1, &mMsaaColour);
    if (mMsaaDepth) glDeleteRenderbuffers(1, &mMsaaDepth);
    mMsaaFramebuffer = mMsaaColour = mMsaaDepth = 0;
}

// Deleting GL objects needs a usable context, so when Graphics cannot draw the names are left
// untouched.
void StereoRenderer::FreeResources() {
    if (!mGraphics.CanDraw()) return;
    FreeMultisampleTarget();
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
    if (mColour) glDeleteTextures(1, &mColour);
    if (mDepth) glDeleteRenderbuffers(1, &mDepth);
    if (mVao) glDeleteVertexArrays(1, &mVao);
    if (mProgram) glDeleteProgram(mProgram);
    mFramebuffer = mColour = mDepth = mVao = mProgram = 0;
}

// Must cover every input of Draw that the window's digest lacks: a value left out could change
// without the picture being drawn again. Anything new that the overlay reads belongs here too.
void StereoRenderer::Describe(FrameSignature& signature) const {
    // The eyes follow from the main camera, whose matrices and whatever its eyes see are in the
    // window's digest already, the screen's size (there too) and the viewer's profile; the
    // reticle from the gaze; the fades from their colours. A still head draws nothing again.
    const bool stereo = XrDisplay::Current().IsStereoRunning() && Camera::Main();
    // Each optional part is preceded by a flag for its presence, so that a part appearing or
    // vanishing changes the digest by itself.
    signature.Add(stereo);
    if (stereo) {
        const ViewerProfile& profile = XrDisplay::Current().CurrentProfile();
        signature.Add(profile.interLensDistanceMeters);
        signature.Add(profile.fieldOfViewDegrees);
        signature.Add(Camera::Main()->viewerFieldOfView);
        signature.Add(profile.distortionK1);
        signature.Add(profile.distortionK2);
    }
    const auto gaze = FindGaze();
    signature.Add(gaze.has_value());
    if (gaze) {
        signature.Add(gaze->pointWorld);
        if (const Camera* camera = gaze->raycaster->GetSceneObject()->GetComponent<Camera>()) {
            // The hand-held reticle is projected through the gaze object's own camera, which need
            // not be the main one, so its matrix and rectangle are added separately.
            signature.Add(camera->GetViewProjectionMatrix());
            signature.Add(camera->GetPixelRect());
        }
        if (gaze->reticle) {
            signature.Add(gaze->reticle->GetAlpha());
            signature.Add(gaze->reticle->RingDiameterDegrees);
            signature.Add(gaze->reticle->RingDiameterScreenShare);
        }
        const bool ring = gaze->timer && gaze->timer->IsVisible();
        signature.Add(ring);
        if (ring) signature.Add(gaze->timer->FillAmount());
    }
    for (const ScreenFade* fade : mGraphics.GetEngine().GetScene().FindComponents<ScreenFade>()) {
        signature.Add(fade->OverlayColour());
    }
}

// Stereo needs both a running display layer and a main camera; if either is missing the hand-held
// path is taken, with no eye targets made.
void StereoRenderer::Draw() {
    if (!mGraphics.CanDraw()) return;
    const glm::ivec2 size = mGraphics.GetWindow()->DrawableSize();
    const bool stereo = XrDisplay::Current().IsStereoRunning() && Camera::Main();
    // The eyes' target holds the two eyes side by side, as tall as an eye, `scale` times as fine.
    const int scale = EyeScale(size.x, size.y);
    const int eyeRows = static_cast<int>(EyeViewport(Eye::Left, size.x, size.y).height);
    // The target is as wide as the screen times the scale: for a 1280 pixel wide screen at scale 2
    // it has 2560 columns, 1280 for each 640 pixel eye.
    if (!EnsureResources(size.x * scale, eyeRows * scale, stereo)) return;
    if (stereo) {
        DrawStereo(size.x, size.y, scale);
        return;
    }
    const Rect screen{0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
    if (const auto gaze = FindGaze()) {
        // The hand-held view: the gaze camera's own picture, the ring a share of the screen.
        const Camera* camera = gaze->raycaster->GetSceneObject()->GetComponent<Camera>();
        if (!camera) camera = Camera::Main();
        if (camera) {
            const Rect vp = camera->GetPixelRect();
            const float share = gaze->reticle ? gaze->reticle->RingDiameterScreenShare : Reticle::kDefaultRingDiameterScreenShare;
            DrawReticle(*gaze, LayoutReticleOnScreen(share, gaze->pointWorld, camera->GetViewProjectionMatrix(), vp,
                                                     glm::vec2(size)),
                        vp);
        }
    }
    // Drawn after the reticle so that a fade covers it along with the scene.
    DrawFade(screen);
}

// Reticle and timer are looked up from the raycaster's object downwards, and either may be null in
// the result; callers fall back to the Reticle's default sizes.
std::optional<StereoRenderer::Gaze> StereoRenderer::FindGaze() const {
    const EyeRaycaster* raycaster = mGraphics.GetEngine().GetScene().FindComponent<EyeRaycaster>();
    if (!raycaster || !raycaster->IsActiveAndEnabled()) return std::nullopt;
    Gaze gaze;
    gaze.raycaster = raycaster;
    gaze.reticle = raycaster->GetSceneObject()->GetComponentInChildren<Reticle>();
    gaze.timer = raycaster->GetSceneObject()->GetComponentInChildren<RadialTimer>();
    const float alpha = gaze.reticle ? gaze.reticle->GetAlpha() : 0.0f;
    // Either the dot or the ring is enough: with a transparent reticle and a visible timer the
    // gaze is still returned, and the ring shows alone.
    if (alpha <= 0.0f && !(gaze.timer && gaze.timer->IsVisible())) return std::nullopt;
    // Where the gaze ray ended: on what it hit, or at the reticle's resting distance.
    const float distance = gaze.reticle ? gaze.reticle->DistanceMeters() : Reticle::kDefaultDistanceMeters;
    const Transform& transform = raycaster->GetTransform();
    gaze.pointWorld = transform.GetPosition() + transform.Forward() * distance;
    return gaze;
}

// Sets all the state an overlay quad relies on, because a camera rendered in between may have left
// other settings. Callers then choose uMode and its uniforms, draw four vertices, and switch
// blending off again.
void StereoRenderer::BeginOverlay(const Rect& vp) {
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(mProgram);
    glBindVertexArray(mVao);
    glUniform2fv(glGetUniformLocation(mProgram, "uAspect"), 1, &AspectOf(vp)[0]);
}

void StereoRenderer::DrawReticle(const Gaze& gaze, const std::optional<ReticleLayout>& layout, const Rect& vp) {
    if (!layout) return;
    BeginOverlay(vp);
    const float alpha = gaze.reticle ? gaze.reticle->GetAlpha() : 0.0f;
    const bool ring = gaze.timer && gaze.timer->IsVisible();
    glUniform1i(glGetUniformLocation(mProgram, "uMode"), 1);
    glUniform4f(glGetUniformLocation(mProgram, "uColour"), 1, 1, 1, alpha);
    // The layout counts from the viewport's corner but gl_FragCoord from the target's, so the
    // origin is added: a centre at 320 in an eye starting at 640 becomes 960.
    glUniform2f(glGetUniformLocation(mProgram, "uCentre"), vp.x + layout->centrePixels.x, vp.y + layout->centrePixels.y);
    glUniform1f(glGetUniformLocation(mProgram, "uDotRadius"), layout->dotRadiusPixels);
    glUniform1f(glGetUniformLocation(mProgram, "uRingInner"), layout->ringInnerRadiusPixels);
    glUniform1f(glGetUniformLocation(mProgram, "uRingOuter"), layout->ringOuterRadiusPixels);
    // Minus one tells the shader there is no ring, which differs from 0, a visible but unfilled
    // ring. Ring opacity is passed apart from the dot's, so a faded dot does not dim the ring.
    glUniform1f(glGetUniformLocation(mProgram, "uFill"), ring ? gaze.timer->FillAmount() : -1.0f);
    glUniform1f(glGetUniformLocation(mProgram, "uRingAlpha"), ring ? 1.0f : 0.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);
}

// Several fades stack, each blended over the ones before: two at alpha 0.5 leave a quarter of the
// picture showing.
void StereoRenderer::DrawFade(const Rect& vp) {
    BeginOverlay(vp);
    for (const ScreenFade* fade : mGraphics.GetEngine().GetScene().FindComponents<ScreenFade>()) {
        const glm::vec4 c = fade->OverlayColour();
        if (c.a <= 0.0f) continue;
        glUniform1i(glGetUniformLocation(mProgram, "uMode"), 0);
        glUniform4f(glGetUniformLocation(mProgram, "uColour"), c.r, c.g, c.b, c.a);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDisable(GL_BLEND);
}

std::array<StereoRenderer::EyeView, 2> StereoRenderer::EyeViews(const Camera& camera, int w, int h) {
    // Each eye: the camera's view moved half the inter-lens distance, drawn with the eyes' field
    // of view over its own viewport.
    const ViewerProfile& profile = XrDisplay::Current().CurrentProfile();
    // The left viewport's shape serves both eyes, so this holds only while the two viewports are
    // equally large.
    const Rect vp = EyeViewport(Eye::Left, w, h);
    glm::mat4 projection = camera.GetProjectionMatrix();
    const float f = 1.0f / std::tan(glm::radians(EyeHalfFieldOfView(camera, profile)));
    // Only the two scales are replaced, so the camera's near and far planes stay, and copysign
    // keeps an axis the camera has flipped. With a half angle of 45 degrees f is 1, and a 640x720
    // eye gets a horizontal scale of 1.125.
    projection[1][1] = std::copysign(f, projection[1][1]);
    projection[0][0] = std::copysign(f / (vp.width / std::max(vp.height, 1.0f)), projection[0][0]);
    std::array<EyeView, 2> eyes;
    for (std::size_t i = 0; i < kStereoEyes.size(); ++i) {
        const Eye eye = kStereoEyes[i];
        // The world moves right in the left eye's view, as that eye sits left.
        const float offset = (eye == Eye::Left ? 0.5f : -0.5f) * profile.interLensDistanceMeters;
        // The shift multiplies from the left, after the view matrix, so it runs along the camera's
        // own sideways axis however the head is turned. Lenses 0.064 m apart shift the world by
        // +0.032 and -0.032.
        eyes[i] = {eye, glm::translate(glm::mat4(1.0f), glm::vec3(offset, 0.0f, 0.0f)) * camera.GetViewMatrix(),
                   projection};
    }
    return eyes;
}

// Expects a main camera and a successful EnsureResources for the same size and scale just before,
// as neither is checked again here.
void StereoRenderer::DrawStereo(int w, int h, int scale) {
    const Camera& camera = *Camera::Main();
    const ViewerProfile& profile = XrDisplay::Current().CurrentProfile();
    const int tw = mTargetWidth, th = mTargetHeight;
    // An eye's viewport on the screen, in the target: its columns, the target's rows.
    const auto inTarget = [scale](const Rect& r) {
        const float s = static_cast<float>(scale);
        // At scale 2 an eye at x 640, 640x720 in size, maps to x 1280, 1280x1440. The y offset is
        // dropped because the target is only as tall as an eye.
        return Rect{r.x * s, 0.0f, r.width * s, r.height * s};
    };

    // Each eye drawn multisampled where the GPU can, then resolved into the texture the lens pass reads.
    glBindFramebuffer(GL_FRAMEBUFFER, mMsaaFramebuffer ? mMsaaFramebuffer : mFramebuffer);
    // The eyes' target has formats (and samples) of its own: a scene just built, or the first
    // stereo frame, warms up its shader variants here too. The left eye's clear, which covers
    // the warm-up's pixel, hides it.
    const std::size_t load = mGraphics.GetEngine().Scenes().LoadCount();
    // With any other clear mode the warm-up's pixel might stay visible, so it is skipped and the
    // load is not marked as done.
    if (mWarmedLoad != load && camera.clearFlags == CameraClearFlags::SolidColor) {
        mWarmedLoad = load;
        mGraphics.WarmUp();
    }
    const auto eyes = EyeViews(camera, w, h);
    // Looked up once for both eyes, so they place the reticle at the same world point.
    const auto gaze = FindGaze();
    for (const EyeView& eye : eyes) {
        const glm::mat4& view = eye.view;
        const glm::mat4& projection = eye.projection;
        const Rect vp = inTarget(EyeViewport(eye.eye, w, h));
        mGraphics.RenderCamera(camera, view, projection, vp, eye.eye);
        // The reticle at the gaze point as this eye sees it, so it sits on what is gazed at.
        if (gaze) {
            const float degrees = gaze->reticle ? gaze->reticle->RingDiameterDegrees : Reticle::kDefaultRingDiameterDegrees;
            DrawReticle(*gaze, LayoutReticleInEye(degrees, gaze->pointWorld, projection, projection * view, vp), vp);
        }
        // Fading inside the eye's picture instead of over the window leaves the divider and gear
        // visible while the scene is dark.
        DrawFade(vp);
    }
    if (mMsaaFramebuffer) {
        // A scissor left on by the camera would also cut the blit short.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mMsaaFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFramebuffer);
        // Only colour is resolved, since the lens pass never reads depth.
        glBlitFramebuffer(0, 0, tw, th, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // Through the lenses onto the screen.
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    // Whatever the two eye viewports leave uncovered stays black.
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(mProgram);
    glBindVertexArray(mVao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mColour);
    glUniform1i(glGetUniformLocation(mProgram, "uEyes"), 0);
    glUniform1i(glGetUniformLocation(mProgram, "uMode"), 3);
    // Distance from the lens centre is scaled by 1 + k1 r² + k2 r⁴, with r as a tangent. With
    // uScale 1, k1 0.2 and k2 0, a pixel at 0.5 reads the picture at 0.525, which squeezes the
    // image inwards.
    glUniform2f(glGetUniformLocation(mProgram, "uK"), profile.distortionK1, profile.distortionK2);
    // -1..1 of an eye's viewport spans its field of view vertically: tan(fov) per unit.
    glUniform1f(glGetUniformLocation(mProgram, "uScale"), 1.0f / std::tan(glm::radians(profile.fieldOfViewDegrees)));
    // On a 1280 pixel wide screen, lenses 0.064 m apart give about 315 pixels. The left centre
    // then lies at 325, just inside the middle of a 640 pixel eye, or about 0.015 in its -1..1
    // units.
    const float lensShift = (profile.interLensDistanceMeters * 0.5f / kAssumedScreenWidthMeters) * w;  // pixels from centre
    for (const Eye eye : kStereoEyes) {
        const Rect vp = EyeViewport(eye, w, h);
        glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
                   static_cast<GLsizei>(vp.height));
        glUniform2fv(glGetUniformLocation(mProgram, "uAspect"), 1, &AspectOf(vp)[0]);
        const float centreX = w * 0.5f + (eye == Eye::Left ? -lensShift : lensShift);
        glUniform2f(glGetUniformLocation(mProgram, "uLensCentre"), (centreX - vp.x) / vp.width * 2.0f - 1.0f, 0.0f);
        // Given as shares of the width, so the same numbers fit the target at every scale; a right
        // eye covering half the screen reads from 0.5 with width 0.5.
        glUniform4f(glGetUniformLocation(mProgram, "uEyeRect"), vp.x / w, 0.0f, vp.width / w, 1.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // The divider and the gear button.
    glViewport(0, 0, w, h);
    glUniform1i(glGetUniformLocation(mProgram, "uMode"), 0);
    glUniform4f(glGetUniformLocation(mProgram, "uColour"), 0.5f, 0.5f, 0.5f, 1.0f);
    // The fill covers the viewport, so the viewport itself shapes the line: two pixels wide,
    // ending 8 pixels below the gear (648 against 656 on a 720 pixel high screen).
    glViewport(w / 2 - 1, 0, 2, h - static_cast<int>(kGearSizePixels) - 16);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    const Rect gear = GearRect(w, h);
    glViewport(static_cast<GLint>(gear.x), static_cast<GLint>(gear.y), static_cast<GLsizei>(gear.width),
               static_cast<GLsizei>(gear.height));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1i(glGetUniformLocation(mProgram, "uMode"), 2);
    glUniform4f(glGetUniformLocation(mProgram, "uColour"), 1.0f, 1.0f, 1.0f, 1.0f);
    glUniform2f(glGetUniformLocation(mProgram, "uCentre"), gear.x + gear.width * 0.5f, gear.y + gear.height * 0.5f);
    // The teeth reach 0.94 of this radius, about 26 of 28 pixels, so their soft edges are not cut
    // off by the viewport.
    glUniform1f(glGetUniformLocation(mProgram, "uGearRadius"), gear.width * 0.5f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);
    // Hands the full window back to whatever draws next, as the viewport was last narrowed to the
    // gear.
    glViewport(0, 0, w, h);
}

}  // namespace vr360
