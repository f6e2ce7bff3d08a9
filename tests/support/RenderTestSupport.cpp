/*
 * Drives the renderer for tests and reads back what it drew. The window is opened once and
 * outlives the single tests, while SetUp gives each test a new Graphics that draws into it through
 * the engine. The pointer helpers share one loop that steps a gesture and then runs a frame, so a
 * later Capture shows its effect. The lens check works without pixels: it projects mesh boxes
 * through both eye views.
 */
#include "support/RenderTestSupport.h"
#include "support/RunProcess.h"

#include <algorithm>

#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/xr/EyeLayout.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/ui/PointerGesture.h"
#include "engine/ui/UiLayer.h"

namespace vr360::test {

Window& SharedOffscreenWindow(int width, int height) {
    // The initialiser runs on the first call only, so later sizes take effect through SetSize
    // below. Without a window no test here can go on, hence the abort rather than an error result.
    static std::unique_ptr<Window> window = [&] {
        WindowOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        std::string error;
        auto opened = Window::Open(options, error);
        if (!opened) {
            std::fprintf(stderr, "cannot open the offscreen window: %s\n", error.c_str());
            std::abort();
        }
        return opened;
    }();
    if (window->DrawableSize() != glm::ivec2(width, height)) window->SetSize(width, height);
    return *window;
}

void RenderTest::SetUp() {
    EngineTest::SetUp();
    mWindow = &SharedOffscreenWindow(kWidth, kHeight);
    MakeGraphics();
}

void RenderTest::MakeGraphics() {
    // The old Graphics is destroyed before the new one is built; assigning directly would have
    // both alive on the same window for a moment.
    mGraphics.reset();
    mGraphics = std::make_unique<Graphics>(E(), mWindow);
    InstallUiLayer(*mGraphics);
}

void RenderTest::TearDown() {
    // Graphics was built on the engine, so it goes before the base class takes its own state down.
    mGraphics.reset();
    EngineTest::TearDown();
}

PixelImage RenderTest::Capture() {
    mGraphics->Render();
    return *mGraphics->ReadPixels();
}

glm::ivec3 RenderTest::PixelAt(const PixelImage& image, int x, int y) {
    const std::uint8_t* p = image.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

std::pair<int, int> RenderTest::InkColumns(const PixelImage& image) {
    int lo = image.width, hi = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.Pixel(x, y)[0] > 128) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    }
    return {lo, hi};
}

std::filesystem::path RenderTest::KeepScreenshot(const PixelImage& image, const std::string& name) {
    const std::filesystem::path dir = test::BuildArtifact("screenshots");
    std::filesystem::create_directories(dir);
    const auto file = dir / (name + ".png");
    WritePngFile(file, image);
    return file;
}

namespace {
// Runs a pointer gesture frame by frame until it finishes.
bool RunGesture(Engine& engine, PointerGesture gesture) {
    // The cap keeps a gesture that never reports its last step from hanging the test. Running out
    // returns false without recording a failure, unlike a Failed step.
    for (int frame = 0; frame < 1000; ++frame) {
        const GestureStep step = gesture.Step(engine);
        if (step == GestureStep::Failed) {
            ADD_FAILURE() << gesture.Error();
            return false;
        }
        // The frame runs for the last step too, so the engine handles the end of the gesture
        // before the helper returns.
        engine.RunFrame();
        if (step == GestureStep::Last) return true;
    }
    return false;
}
}  // namespace

void RenderTest::TapAt(glm::vec2 screenPixel) { RunGesture(E(), PointerGesture::TapAt(screenPixel)); }
bool RenderTest::Tap(const std::string& path) { return RunGesture(E(), PointerGesture::TapObject(path)); }
bool RenderTest::Click(const std::string& path) { return RunGesture(E(), PointerGesture::ClickObject(path)); }
void RenderTest::Drag(glm::vec2 deltaPerFrame, int frames) { RunGesture(E(), PointerGesture::Drag(deltaPerFrame, frames)); }

std::vector<std::string> OutsideLensClearArea(SceneObject& object, int screenWidth, int screenHeight) {
    std::vector<std::string> outside;
    const Camera* camera = Camera::Main();
    if (!camera) return {"no main camera"};
    const auto eyes = StereoRenderer::EyeViews(*camera, screenWidth, screenHeight);
    for (Component* component : object.GetComponentsInChildren<Component>()) {
        auto* drawable = dynamic_cast<Drawable*>(component);
        if (!drawable || !component->IsEnabled() || !drawable->GetDrawMesh()) continue;
        const Bounds b = drawable->GetDrawMesh()->GetBounds();
        for (const auto& eye : eyes) {
            glm::vec2 worst{0.0f};
            bool out = false;
            // The three bits of the number choose min or max on x, y and z: corner 5 (binary 101)
            // is max x, min y, max z.
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 local{corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                                      corner & 4 ? b.max.z : b.min.z};
                const glm::vec4 clip = eye.projection * eye.view * glm::vec4(component->GetTransform().TransformPoint(local), 1.0f);
                // A corner with w at or below zero is not in front of the eye, and dividing by it
                // would mirror or blow up the result. It gets 9, 9 instead, far beyond the -1 to 1
                // range of the screen.
                const glm::vec2 ndc = clip.w > 0.0f ? glm::vec2(clip) / clip.w : glm::vec2(9.0f);
                if (!InLensClearArea(ndc)) {
                    out = true;
                    // Keeps the corner farthest from the centre of the view, which is the one
                    // named in the message.
                    if (glm::length(ndc) > glm::length(worst)) worst = ndc;
                }
            }
            if (out) {
                outside.push_back(component->GetSceneObject()->GetPath() + (eye.eye == Eye::Left ? " (left eye, at " : " (right eye, at ") +
                                  std::to_string(worst.x) + ", " + std::to_string(worst.y) + ")");
            }
        }
    }
    return outside;
}

}  // namespace vr360::test
