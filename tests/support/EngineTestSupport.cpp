#include "support/EngineTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/Log.h"

namespace vr360::test {

void EngineTest::SetUp() {
    Log::SetEcho(std::getenv("VR360_TEST_LOG") != nullptr);
    StartEngine();
}

void EngineTest::TearDown() { StopEngine(); }

void EngineTest::StartEngine() {
    StopEngine();
    EngineOptions options;
    options.fixedStep = true;
    options.dataDirectory = mDataDir.Path();
    mEngine = std::make_unique<Engine>(options);
}

void EngineTest::StopEngine() { mEngine.reset(); }

void EngineTest::RunFrames(int count) {
    for (int i = 0; i < count; ++i) mEngine->RunFrame();
}

bool EngineTest::RunUntil(const std::function<bool()>& done, int maxFrames) {
    // Work on other threads (a decode on the job runner, a reply from the server) takes wall-clock
    // time while fixed-step frames race ahead: the wait ends only when both its frames and a
    // wall-clock margin have run out, so a busy or slow machine does not fail it.
    constexpr auto kWallClockMargin = std::chrono::seconds(10);
    const auto wallEnd = std::chrono::steady_clock::now() + kWallClockMargin;
    for (int i = 0; i < maxFrames || std::chrono::steady_clock::now() < wallEnd; ++i) {
        if (done()) return true;
        mEngine->RunFrame();
        if (i >= maxFrames) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

bool EngineTest::RunUntilReal(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        mEngine->RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

void EngineTest::LoadAndRun(const std::string& name) {
    mEngine->Scenes().LoadScene(name);
    mEngine->RunFrame();
}

void EngineTest::HoldBackKey(int frames) {
    for (int i = 0; i < frames; ++i) {
        mEngine->GetInput().SetKey(Key::Escape, true);
        mEngine->RunFrame();
    }
    mEngine->GetInput().SetKey(Key::Escape, false);
    mEngine->RunFrame();
}

}  // namespace vr360::test
