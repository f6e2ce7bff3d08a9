#pragma once
// A virtual X server (Xvfb) for one test's lifetime, on a display number it picks itself, and
// a guard that puts environment variables back as they were. Tests that need a real X display
// skip, saying why, when Display() is empty.
//
// Threads: made and destroyed on one thread.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vr360::test {

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when Xvfb could not start (Error() says why).
    const std::string& Display() const { return mDisplay; }
    const std::string& Error() const { return mError; }

    // The screen's size in pixels.
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

private:
    pid_t mPid = -1;
    std::string mDisplay;
    std::string mError;
};

// Saves the named variables and restores (or unsets) them when it goes.
class EnvGuard {
public:
    explicit EnvGuard(std::vector<const char*> names);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> mSaved;
};

}  // namespace vr360::test
