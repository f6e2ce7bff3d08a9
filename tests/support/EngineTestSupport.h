#pragma once
// Test support for the engine and scenes: a temporary data directory and a headless engine on
// the fixed 60 Hz clock, with helpers to run frames and inject input.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "support/TempDir.h"

namespace vr360::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the engine (again) on the data directory; settings are read from its file.
    void StartEngine();
    void StopEngine();

    Engine& E() { return *mEngine; }
    Scene& S() { return mEngine->GetScene(); }

    void RunFrames(int count);
    // Runs frames until `done` holds; false when it did not within `maxFrames` frames and ten
    // seconds of wall-clock time (work on other threads runs in wall-clock time).
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600);
    // Runs frames, giving other processes (a server on loopback) real time between them, until
    // `done` holds; false when it did not within `seconds` of wall-clock time.
    bool RunUntilReal(const std::function<bool()>& done, double seconds = 10.0);
    // Loads a scene through the scene manager and runs the frame that builds it.
    void LoadAndRun(const std::string& name);
    // Holds the back key for `frames` frames (then releases it for one frame).
    void HoldBackKey(int frames);

    TempDir mDataDir;
    std::unique_ptr<Engine> mEngine;
};

}  // namespace vr360::test
