// Two engines made one after the other in one program share nothing: what one engine's modules
// hold (the display layer, head tracking, network limits and backend, the catalogue service's
// settings, fonts, job runner) starts afresh in the next, and what the first started ends
// with it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/net/RestClient.h"
#include "engine/scene/Behaviour.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/EulerAngles.h"
#include "engine/tasks/JobRunner.h"
#include "engine/text/Font.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/XrDisplay.h"
#include "service/CatalogueManager.h"
#include "support/ScriptedPeer.h"

namespace vr360 {
namespace {

using namespace std::chrono_literals;

TEST(EngineIsolation, TwoEnginesMadeOneAfterTheOtherShareNothing) {
    std::weak_ptr<HttpBackend> firstHttp;
    std::shared_ptr<Font> firstFont;
    JobRunner* firstRunner = nullptr;
    {
        Engine first;
        XrDisplay::Current().SetDisplayAvailable(true);
        XrDisplay::Current().SetScanSource("viewer.txt");
        HeadTracking::Current().Hold(QuatFromEulerDegrees({0.0f, 90.0f, 0.0f}));
        TransferLimits rest = RestTransferLimits();
        rest.TotalTimeoutMs = 1;
        SetRestTransferLimits(rest);
        TransferLimits web;
        web.ConnectTimeoutMs = 1;
        WebRequest::SetDefaultLimits(web);
        CatalogueManager::SetSettings(BackendConfig{"http://127.0.0.1:1/", "Key"});
        firstHttp = Network().http;
        firstFont = Font::Default();
        firstRunner = &JobRunner::Current();
        EXPECT_EQ(&JobRunner::Current(), firstRunner) << "one runner per engine, not one per call";
    }
    EXPECT_TRUE(firstHttp.expired()) << "the first engine's HTTP backend outlived it";

    Engine second;
    EXPECT_FALSE(XrDisplay::Current().IsDisplayAvailable());
    EXPECT_TRUE(XrDisplay::Current().ScanSource().empty());
    EXPECT_FALSE(XrDisplay::Current().IsStereoRunning());
    EXPECT_FALSE(HeadTracking::Current().IsHeld());
    EXPECT_EQ(RestTransferLimits().TotalTimeoutMs, kRestTotalTimeoutMs);
    EXPECT_EQ(RestTransferLimits().MaxBodyBytes, kRestMaxReplyBytes);
    EXPECT_EQ(WebRequest::DefaultLimits().ConnectTimeoutMs, TransferLimits{}.ConnectTimeoutMs);
    EXPECT_TRUE(CatalogueManager::Settings().AppURL.empty());
    EXPECT_TRUE(CatalogueManager::Settings().AppKey.empty());
    EXPECT_NE(Font::Default(), firstFont) << "the second engine drew with the first one's font";

    // The second engine's runner runs jobs of its own.
    auto job = RunJob([] { return 7; }, "second engine's job");
    for (int i = 0; i < 500 && !job.IsDone(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(job.Succeeded()) << job.Error();
    EXPECT_EQ(job.Value(), 7);
}

// A request still waiting for its reply when its engine goes ends then, once, with the reason;
// it neither hangs the engine's end nor answers later.
TEST(EngineIsolation, ARequestInFlightWhenItsEngineGoesEndsOnceWithIt) {
    test::ScriptedPeer peer;
    peer.SetReply(test::ScriptedPeer::Silent());
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto response = std::make_shared<RestResponse>();
    RequestHandle handle;
    {
        Engine engine;
        RestClient client(peer.BaseUrl());
        handle = client.ExecuteAsync(RestRequest("api/channels", RestMethod::Get), [calls, response](RestResponse reply) {
            *response = std::move(reply);
            calls->fetch_add(1, std::memory_order_release);
        });
        for (int i = 0; i < 500 && peer.RequestCount() == 0; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(peer.RequestCount(), 1u) << "the request never reached the peer";
    }
    EXPECT_EQ(calls->load(std::memory_order_acquire), 1);
    EXPECT_EQ(response->StatusCode, 0);
    EXPECT_EQ(response->ErrorMessage, "shutting down");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls->load(std::memory_order_acquire), 1);
}

std::vector<std::string> gone;

struct First {
    ~First() { gone.push_back("first"); }
};
struct Second {
    ~Second() { gone.push_back("second"); }
};
class Watcher : public Behaviour {
    VR360_CLONEABLE(Watcher)
public:
    void OnDestroy() override { gone.push_back("scene object"); }
};

// A client kept alive only by its own request's callback may outlive its engine; when the reply
// then comes, the HTTP worker's last owner goes on the worker's own thread, which must end
// quietly (it once tried to join itself, and the process ended).
TEST(EngineIsolation, AClientThatOutlivesItsEngineInItsOwnCallbackEndsQuietly) {
    auto peer = std::make_unique<test::ScriptedPeer>();
    peer->SetReply(test::ScriptedPeer::Silent());
    auto done = std::make_shared<std::atomic<bool>>(false);
    RequestHandle handle;
    {
        Engine engine;
        auto client = std::make_shared<RestClient>(peer->BaseUrl());
        handle = client->ExecuteAsync(RestRequest("api/channels", RestMethod::Get),
                                      [client, done](RestResponse) { done->store(true, std::memory_order_release); });
        for (int i = 0; i < 500 && peer->RequestCount() == 0; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(peer->RequestCount(), 1u) << "the request never reached the peer";
    }
    peer.reset();  // the silent connection closes: the reply ends with an error
    for (int i = 0; i < 1000 && !done->load(std::memory_order_acquire); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(done->load(std::memory_order_acquire));
    std::this_thread::sleep_for(100ms);  // the worker's thread ends after the callback returns
}

// The modules' objects go after the scene's objects (whose OnDestroy may still use them), the
// last made first.
TEST(EngineIsolation, OwnedObjectsGoAfterTheSceneInReverseOrderOfMaking) {
    gone.clear();
    {
        Engine engine;
        engine.Owned<First>();
        engine.Owned<Second>();
        engine.GetScene().CreateObject("Watcher")->AddComponent<Watcher>();
    }
    EXPECT_EQ(gone, (std::vector<std::string>{"scene object", "second", "first"}));
}

}  // namespace
}  // namespace vr360
