// The layers that plug into Graphics: draw layers go after the cameras by their order (equal
// orders as added), the 2D UI's canvases under the overlays, and hooks added through a Graphics
// end with it.

#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

class DrawLayerTest : public RenderTest {
protected:
    // A layer that notes its name and paints the whole drawable in its colour.
    Graphics::DrawLayer Paint(std::string name, glm::vec3 colour) {
        return [this, name, colour] {
            mDrawn.push_back(name);
            glClearColor(colour.r, colour.g, colour.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        };
    }
    std::vector<std::string> mDrawn;
};

TEST_F(DrawLayerTest, LayersDrawAfterTheCamerasByOrderThenAsAdded) {
    auto* camera = S().CreateObject("Camera")->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    G().AddDrawLayer(DrawOrder::kOverlays, Paint("overlay", {0, 1, 0}));
    G().AddDrawLayer(DrawOrder::kCanvases, Paint("first", {1, 0, 0}));
    G().AddDrawLayer(DrawOrder::kCanvases, Paint("second", {1, 1, 0}));
    const PixelImage image = Capture();
    EXPECT_EQ(mDrawn, (std::vector<std::string>{"first", "second", "overlay"}));
    EXPECT_EQ(PixelAt(image, kWidth / 2, kHeight / 2), glm::ivec3(0, 255, 0));
}

TEST_F(DrawLayerTest, ALayerRemovedWhileDrawingDrawsThisFrameAndNoMore) {
    int selfId = 0;
    selfId = G().AddDrawLayer(DrawOrder::kCanvases, [&] {
        mDrawn.push_back("once");
        G().RemoveDrawLayer(selfId);
    });
    G().AddOverlay(Paint("overlay", {0, 1, 0}));
    Capture();
    Capture();
    EXPECT_EQ(mDrawn, (std::vector<std::string>{"once", "overlay", "overlay"}));
}

TEST_F(DrawLayerTest, CanvasesDrawUnderTheOverlays) {
    SceneObject* canvas = S().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* panel = S().CreateObject("Panel", canvas);
    panel->AddComponent<RectTransform>()->StretchToParent();
    panel->AddComponent<Image>()->color = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    // The overlay paints the left half only; the canvas shows on the right.
    G().AddOverlay([] {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kWidth / 2, kHeight);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    });
    const PixelImage image = Capture();
    EXPECT_EQ(PixelAt(image, kWidth / 4, kHeight / 2), glm::ivec3(0, 255, 0));
    EXPECT_EQ(PixelAt(image, kWidth * 3 / 4, kHeight / 2), glm::ivec3(255, 0, 0));
}

TEST_F(DrawLayerTest, FrameHooksAddedThroughGraphicsEndWithIt) {
    int lateRuns = 0;
    G().AddFrameHook(FramePhase::Late, [&] { ++lateRuns; });
    const int removed = G().AddFrameHook(FramePhase::Late, [&] { lateRuns += 100; });
    G().RemoveFrameHook(removed);
    RunFrames(2);
    EXPECT_EQ(lateRuns, 2);
    mGraphics.reset();
    RunFrames(2);
    EXPECT_EQ(lateRuns, 2);
}

}  // namespace
}  // namespace vr360::test
