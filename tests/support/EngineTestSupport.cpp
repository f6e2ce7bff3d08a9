#include "support/EngineTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <random>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/Log.h"

namespace vr360::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("vr360-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            mPath = candidate;
            return;
        }
    }
    ADD_FAILURE() << "cannot create a temporary directory";
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
}

void EngineTest::SetUp() {
    AppObject::ResetClassFields();
    Log::SetEcho(std::getenv("VR360_TEST_LOG") != nullptr);
    Log::ClearHistory();
    StartEngine();
}

void EngineTest::TearDown() {
    StopEngine();
    AppObject::ResetClassFields();
}

void EngineTest::StartEngine() {
    StopEngine();
    EngineOptions options;
    options.fixedStep = true;
    options.dataDirectory = mDataDir.Path();
    mEngine = std::make_unique<Engine>(options);
    Constants::Init(mDataDir.Path().string());
}

void EngineTest::StopEngine() { mEngine.reset(); }

void EngineTest::RunFrames(int count) {
    for (int i = 0; i < count; ++i) mEngine->RunFrame();
}

bool EngineTest::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        mEngine->RunFrame();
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
