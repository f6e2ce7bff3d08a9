#include "core/BackendSetup.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace vr360 {

BackendSetup& BackendSetup::Current() { return Engine::Current().Owned<BackendSetup>(); }

void BackendSetup::StartDemo() {
    if (!makeDemo || !use || mDemoState == DemoState::Ready) return;
    if (mDemoState == DemoState::Making && mProgress) return;  // its job runs
    mProgress = std::make_shared<std::atomic<float>>(0.0f);
    // The job owns copies of the maker and the progress cell: it may outlive this object's use.
    auto make = [maker = makeDemo, progress = mProgress] {
        Made made;
        made.config = maker([progress](float done) { progress->store(done, std::memory_order_relaxed); }, made.error);
        return made;
    };
    mJob = RunJob(std::move(make), "demo catalogue");
    mDemoState = DemoState::Making;
    mDemoError.clear();
}

BackendSetup::DemoState BackendSetup::PollDemo() {
    // Queued and not started yet: no job, and so nothing ended.
    if (mDemoState != DemoState::Making || !mProgress || !mJob.IsDone()) return mDemoState;
    if (mJob.Succeeded() && mJob.Value().config) {
        use(*mJob.Value().config);
        missing.reset();
        mDemoState = DemoState::Ready;
    } else {
        mDemoError = mJob.Succeeded() ? mJob.Value().error : mJob.Error();
        Log::Warning("vr360: the demo catalogue could not be made: " + mDemoError);
        mDemoState = DemoState::Failed;
    }
    mJob = {};
    mProgress.reset();
    return mDemoState;
}

std::string DemoMakingText(float done) {
    const int percent = static_cast<int>(std::floor(std::clamp(done, 0.0f, 1.0f) * 100.0f));
    return "Making the demo catalogue\u2026 " + std::to_string(percent) + "%";
}

}  // namespace vr360
