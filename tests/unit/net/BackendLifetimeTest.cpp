// The HTTP backend goes with its last reference, wherever that is: a completion that holds the
// last one (a request's callback keeps what it captured) destroys the backend on the backend's
// own thread, which then cannot join itself; the process goes on.

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/net/HttpBackend.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

TEST(HttpBackendLifetime, TheLastReferenceMayGoInsideACompletion) {
    test::FixedReplyServer server;
    server.SetReply(200, "{}");
    for (int round = 0; round < 3; ++round) {
        std::promise<long> done;
        auto backend = MakeHttpBackend();
        HttpTransfer transfer;
        transfer.Url = server.BaseUrl() + "/";
        auto last = std::make_shared<std::shared_ptr<HttpBackend>>(backend);
        transfer.OnDone = [last, &done](long status, const std::string&) {
            last->reset();  // the backend goes here, on its own thread
            done.set_value(status);
        };
        backend->Submit(std::move(transfer));
        backend.reset();  // now only the completion holds it
        auto result = done.get_future();
        ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(result.get(), 200);
    }
}

}  // namespace
}  // namespace vr360
