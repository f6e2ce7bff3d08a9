// `vr360 --demo` on a real X display, as a user's desktop runs it: a virtual X server (Xvfb) on
// a display number it picks itself, the app without --offscreen opens its window there (SDL's
// X11 driver, the machine's GL), reaches "Menu", takes a screenshot and quits. Skipped, with the
// reason, only when Xvfb is not installed or cannot start here.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/render/PixelImage.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

// An Xvfb server for the test's lifetime; Display() is empty when it could not start.
class VirtualDisplay {
public:
    VirtualDisplay() {
        const fs::path program = "/usr/bin/Xvfb";
        if (!fs::exists(program)) {
            mError = "Xvfb is not installed (scripts/install-deps.sh installs the xvfb package)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            mError = "no pipe for Xvfb";
            return;
        }
        mPid = fork();
        if (mPid == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            // -displayfd: Xvfb takes a free display number and writes it to the pipe once it
            // accepts connections.
            const std::string fd = std::to_string(fds[1]);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (mPid < 0) {
            close(fds[0]);
            mError = "cannot start Xvfb";
            return;
        }
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (number.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[16];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            mError = "Xvfb did not start (no display number within 30 s)";
            return;
        }
        mDisplay = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Display() const { return mDisplay; }
    const std::string& Error() const { return mError; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
    std::string mError;
};

class EnvGuard {
public:
    explicit EnvGuard(std::vector<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~EnvGuard() {
        for (const auto& [name, value] : mSaved) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> mSaved;
};

TEST(DemoOnXvfb, TheWindowOpensOnAnXDisplayAtMenu) {
    VirtualDisplay display;
    if (display.Display().empty()) GTEST_SKIP() << display.Error();

    // ctest sets the offscreen driver for every test; a desktop has none of that.
    EnvGuard env({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VR360_DEMO_CONTENT_SIZE"});
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", display.Display().c_str(), 1);
    setenv("VR360_DEMO_CONTENT_SIZE", "small", 1);

    test::TempDir data;
    const fs::path shot = data.Path() / "menu.png";
    const fs::path script = data.Path() / "menu.txt";
    std::ofstream(script) << "until scene Menu 60\nexpect scene Menu\nscreenshot " << shot.string() << "\nquit\n";
    const auto run = test::RunProcess(test::BuildArtifact("src/vr360"),
                                      {"--demo", "--fixed-step", "--data-dir", data.Path().string(), "--script", script.string()},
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
