#pragma once
// CheckLogger: runs the publisher's check (CatalogueCheck) of a served catalogue in the
// background and logs its findings, one line each (errors as errors, warnings as information),
// then the summary line. `vr360-server serve` asks for a check whenever its catalogue loads or
// reloads; serving goes on whatever the check finds, and a request is never held up by it.
//
// Threads: Request may be called from any thread and returns at once; requests that come
// while a check runs make one more check after it. Packages that did not change since the last
// check are not extracted again (PackageCache). Destruction stops a running check between
// files and waits for the worker.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

#include "server/check/CheckOptions.h"

namespace vr360::server::check {

class CheckLogger {
public:
    explicit CheckLogger(std::filesystem::path directory);
    ~CheckLogger();
    CheckLogger(const CheckLogger&) = delete;
    CheckLogger& operator=(const CheckLogger&) = delete;

    void Request();

private:
    void Run(std::stop_token stop);

    std::filesystem::path mDirectory;
    std::mutex mMutex;
    std::condition_variable_any mWake;
    bool mPending = false;
    PackageCache mPackages;  // the worker's only
    std::jthread mWorker;  // last: it starts once the fields above exist
};

}  // namespace vr360::server::check
