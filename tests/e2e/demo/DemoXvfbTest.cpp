// `vr360 --demo` on a real X display, as a user's desktop runs it: a virtual X server (Xvfb) on
// a display number it picks itself, the app without --offscreen opens its window there (SDL's
// X11 driver, the machine's GL), reaches "Menu", takes a screenshot and quits. Skipped, with the
// reason, only when Xvfb is not installed or cannot start here.

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/render/PixelImage.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

TEST(DemoOnXvfb, TheWindowOpensOnAnXDisplayAtMenu) {
    test::VirtualDisplay display;
    if (display.Display().empty()) GTEST_SKIP() << display.Error();

    // ctest sets the offscreen driver for every test; a desktop has none of that.
    test::EnvGuard env({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VR360_DEMO_CONTENT_SIZE"});
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", display.Display().c_str(), 1);
    setenv("VR360_DEMO_CONTENT_SIZE", "small", 1);

    test::TempDir data;
    const fs::path shot = data.Path() / "menu.png";
    const fs::path script = data.Path() / "menu.txt";
    std::ofstream(script) << "until scene Menu 60\nexpect scene Menu\nscreenshot " << shot.string() << "\nquit\n";
    const auto run = test::RunProcess(test::BuildArtifact("src/vr360"),
                                      {"--demo", "--fixed-step", "--verbose", "--data-dir", data.Path().string(), "--script",
                                       script.string()},
                                      180);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("(x11)"), std::string::npos) << "not on the X display:\n" << run.output;
    EXPECT_NE(run.output.find("vr360: demo catalogue served at http://127.0.0.1:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("no display"), std::string::npos) << run.output;

    // The menu is drawn in the window: its size, the blue of the selected card and of Start.
    std::ifstream in(shot, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<PixelImage> image = DecodeImage(bytes, 1 << 14);
    ASSERT_TRUE(image) << "no screenshot";
    EXPECT_GT(image->width, 0);
    long blue = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const std::uint8_t* p = image->Pixel(x, y);
            blue += p[2] > p[0] + 100;
        }
    }
    EXPECT_GT(blue, static_cast<long>(image->width) * image->height / 200) << "no menu drawn";
}

}  // namespace
}  // namespace vr360
