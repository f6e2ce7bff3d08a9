#pragma once
// Test support for what the screen shows: an offscreen window (SDL's offscreen driver, software
// GL) shared by the tests of one program, a Graphics on a fresh engine per test, frame capture,
// pixel reads, and the pointer helpers that the script commands use (tap, click, drag).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Graphics.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Window.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
class SceneObject;
}

namespace vr360::test {

// The program's offscreen window, opened on first use at the given size (later calls resize it).
Window& SharedOffscreenWindow(int width, int height);

// Where what `object` and its children draw stands outside the lenses' clear area (EyeLayout) of
// either eye of the stereo display, for the main camera as it looks now on a screen of
// `screenWidth` × `screenHeight`: one line per drawing with a corner outside, empty when all is
// inside. Each drawing's mesh box is taken at its corners, turned with the object.
std::vector<std::string> OutsideLensClearArea(SceneObject& object, int screenWidth, int screenHeight);

class RenderTest : public EngineTest {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override;
    void TearDown() override;

    Graphics& G() { return *mGraphics; }
    // A fresh Graphics on mWindow with the 2D UI installed (after a window change).
    void MakeGraphics();
    Window& W() { return *mWindow; }

    // As EngineTest's, with more time by default: every frame is drawn, by a software rasteriser.
    bool RunUntilReal(const std::function<bool()>& done, double seconds = 15.0) {
        return EngineTest::RunUntilReal(done, seconds);
    }

    // Draws the scene as it is now and reads the picture back.
    PixelImage Capture();
    // RGB of one pixel of a captured image (x right, y down from the top row).
    static glm::ivec3 PixelAt(const PixelImage& image, int x, int y);
    // The first and last columns with a bright pixel (red above 128); (width, -1) when none.
    static std::pair<int, int> InkColumns(const PixelImage& image);
    // Writes `image` under VR360_BUILD_DIR/screenshots (or the temp dir) and returns the path.
    static std::filesystem::path KeepScreenshot(const PixelImage& image, const std::string& name);

    // Pointer helpers: each runs the frames it needs.
    void TapAt(glm::vec2 screenPixel);
    bool Tap(const std::string& path);
    bool Click(const std::string& path);
    void Drag(glm::vec2 deltaPerFrame, int frames);

    Window* mWindow = nullptr;
    std::unique_ptr<Graphics> mGraphics;
};

}  // namespace vr360::test
