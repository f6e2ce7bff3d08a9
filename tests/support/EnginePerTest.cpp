/*
 * Hooks a listener into googletest that makes an Engine with default options as a test starts and
 * drops it as the test ends; the listener list owns the appended object.
 */
#include "support/EnginePerTest.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/Engine.h"

namespace vr360::test {
namespace {

class EnginePerTestListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { mEngine = std::make_unique<Engine>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { mEngine.reset(); }

    std::unique_ptr<Engine> mEngine;
};

}  // namespace

void AddEnginePerTest() { ::testing::UnitTest::GetInstance()->listeners().Append(new EnginePerTestListener); }

}  // namespace vr360::test
