// alsa-lib's error lines: kept by a probe while the audio device is opened, logged as errors at
// other times, never printed by alsa-lib itself. Driven through alsa-lib's own snd_pcm_open of
// a device name that does not exist (a complaint on any machine, with or without a sound card).

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/media/AlsaMessages.h"

namespace vr360 {
namespace {

constexpr const char* kNoDevice = "vr360-no-such-device";

class AlsaMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mAlsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!mAlsa) GTEST_SKIP() << "alsa-lib is not installed";
        ASSERT_TRUE(AlsaMessages::Route());
        Log::ClearHistory();
    }
    void TearDown() override {
        if (mAlsa) dlclose(mAlsa);
    }
    // snd_pcm_open of a name alsa-lib does not know: it fails and complains.
    void OpenMissingDevice() {
        using Open = int (*)(void** pcm, const char* name, int stream, int mode);
        auto open = reinterpret_cast<Open>(dlsym(mAlsa, "snd_pcm_open"));
        ASSERT_NE(open, nullptr);
        void* pcm = nullptr;
        EXPECT_LT(open(&pcm, kNoDevice, 0, 0), 0);
    }
    static bool LoggedAlsaLine() {
        const std::vector<std::string> lines = Log::History();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("audio: alsa-lib: ") != std::string::npos && line.find(kNoDevice) != std::string::npos;
        });
    }
    void* mAlsa = nullptr;
};

TEST_F(AlsaMessagesTest, AProbeKeepsTheLinesAndLogsNone) {
    std::vector<std::string> kept;
    {
        const AlsaMessages::Probe probe;
        OpenMissingDevice();
        kept = probe.Lines();
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(kept.back().find(kNoDevice), std::string::npos) << kept.back();
    EXPECT_FALSE(LoggedAlsaLine());
}

TEST_F(AlsaMessagesTest, OutsideAProbeEachLineIsLoggedAsAnError) {
    { const AlsaMessages::Probe probe; }
    OpenMissingDevice();
    EXPECT_TRUE(LoggedAlsaLine());
}

}  // namespace
}  // namespace vr360
