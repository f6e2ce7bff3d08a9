#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "support/EnginePerTest.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The log stays quiet unless asked for; tests read its history either way.
    vr360::Log::SetEcho(std::getenv("VR360_TEST_LOG") != nullptr);
    vr360::test::AddEnginePerTest();
    return RUN_ALL_TESTS();
}
