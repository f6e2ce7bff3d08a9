// The desktop HTTP backend let go of by its last owner from inside a transfer's callback, on the
// worker's own thread (a request whose completion held the last reference to its client).

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/net/HttpBackend.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using namespace std::chrono_literals;

TEST(HttpWorkerLifetime, AWorkerLetGoOfInItsOwnCallbackEndsWithoutWaitingForItself) {
    std::shared_ptr<HttpBackend> backend = MakeHttpBackend();
    auto mainLetGo = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    HttpTransfer transfer;
    transfer.Url = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/";
    transfer.OnDone = [keep = backend, mainLetGo, done](long, const std::string&) mutable {
        // The main thread lets go first, so this is the last reference.
        while (!mainLetGo->load()) std::this_thread::sleep_for(1ms);
        keep.reset();
        done->store(true);
    };
    backend->Submit(std::move(transfer));
    backend.reset();
    mainLetGo->store(true);
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!done->load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(done->load());
    // The worker's thread ends by itself; the process lives on (it used to abort here).
    std::this_thread::sleep_for(100ms);
}

}  // namespace
}  // namespace vr360
