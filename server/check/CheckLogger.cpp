/*
 * Runs the catalogue check on a worker thread and logs its findings. Request only sets a flag and
 * wakes the worker, so several requests made before it wakes lead to one check. Package results
 * are kept between runs and pruned after each complete one.
 */
#include "server/check/CheckLogger.h"

#include "engine/Log.h"
#include "server/check/CatalogueCheck.h"

namespace vr360::server::check {

CheckLogger::CheckLogger(std::filesystem::path directory)
    : mDirectory(std::move(directory)), mWorker([this](std::stop_token stop) { Run(stop); }) {}

CheckLogger::~CheckLogger() {
    mWorker.request_stop();
    mWake.notify_all();
}

void CheckLogger::Request() {
    {
        std::lock_guard lock(mMutex);
        mPending = true;
    }
    mWake.notify_all();
}

void CheckLogger::Run(std::stop_token stop) {
    for (;;) {
        {
            std::unique_lock lock(mMutex);
            if (!mWake.wait(lock, stop, [this] { return mPending; })) return;
            // Cleared before the check starts, so a request arriving during it causes another run.
            mPending = false;
        }
        CheckOptions options;
        options.stop = stop;
        options.packages = &mPackages;
        const CheckReport report = CheckCatalogueDirectory(mDirectory, options);
        // A stopped check's report may be partial, so it is not logged.
        if (stop.stop_requested()) return;
        mPackages.Prune();
        for (const CheckFinding& finding : report.findings) {
            // "[error] content 101: ..." (the level says it once); a warning keeps its word.
            const std::string line = FindingLine(finding);
            if (finding.severity == Severity::Error) Log::Error(line.substr(line.rfind("error: ", 0) == 0 ? 7 : 0));
            else Log::Info(line);
        }
        Log::Info(SummaryLine(report));
    }
}

}  // namespace vr360::server::check
