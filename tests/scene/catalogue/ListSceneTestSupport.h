#pragma once
// A fixture for the list scenes against the real vr360-server on loopback: a catalogue
// directory the test writes (catalogue.json, thumbnails), the engine with every scene
// registered, taps through the camera as a finger makes them, and waits that give the server
// real time while frames run.

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/BaseListScene.h"
#include "core/AppObject.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/render/PixelImage.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextHolder.h"
#include "engine/storage/Reachability.h"
#include "engine/ui/PointerGesture.h"
#include "scenes/SceneBuilders.h"
#include "service/CatalogueManager.h"
#include "support/EngineTestSupport.h"
#include "support/PhotoPackage.h"
#include "support/ServerProcess.h"

namespace vr360::test {

class ListSceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterAllScenes(E().Scenes());
        // Replies reach the scenes on the main thread, as in the app.
        CatalogueManager::SetDelivery(E().Poster());
        SetNetwork(true);
        E().Scenes().Register("TestStart", BuildBareScene);
        LoadAndRun("TestStart");
        // The first AppObject restored the stored modes (all on in a fresh store); each test
        // starts hand-held with finger drag unless it says otherwise.
        AppObject::isGoggles() = false;
        AppObject::isGyroFlg() = false;
        AppObject::isVRMode() = false;
    }
    void TearDown() override {
        EngineTest::TearDown();
        server.Stop();
    }

    void SetNetwork(bool reachable) {
        E().GetReachability().Force(reachable ? NetworkReachability::ReachableViaLocalAreaNetwork
                                              : NetworkReachability::NotReachable);
    }

    // Writes the catalogue and (the first time) starts the server on it.
    void Serve(const nlohmann::json& catalogue) {
        catalogueDir.Write("catalogue.json", catalogue.dump());
        if (server.Port() == 0) {
            ASSERT_TRUE(server.Start(catalogueDir.Path())) << server.Error();
        }
        CatalogueManager::SetSettings(BackendConfig{server.BaseUrl(), server.AppKey()});
    }

    // A PNG of one colour under the catalogue directory.
    void WriteImage(const std::string& relative, glm::u8vec3 colour, int width = 64, int height = 32) {
        catalogueDir.Write(relative, SolidPng(width, height, colour));
    }

    static nlohmann::json Channel(int id, nlohmann::json contents = nlohmann::json::array()) {
        return {{"channel_id", std::to_string(id)}, {"title", "Channel " + std::to_string(id)},
                {"summary", "About channel " + std::to_string(id)}, {"disp_order", std::to_string(id)},
                {"contents", std::move(contents)}};
    }
    static nlohmann::json Channels(int count) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 1; i <= count; ++i) list.push_back(Channel(i));
        return {{"channels", list}};
    }

    BaseListScene* Script() { return S().FindComponent<BaseListScene>(); }

    // Loads a list scene and runs until its list request has ended.
    void OpenList(const std::string& name) {
        LoadAndRun(name);
        ASSERT_EQ(E().Scenes().CurrentName(), name);
        ASSERT_TRUE(WaitLoaded()) << "the list never loaded";
    }
    // Bounded generously: a huge reply is read on a loaded machine with the sanitizers in tens
    // of seconds, and the bound only has to catch a list that never ends loading.
    bool WaitLoaded() {
        return RunUntilReal([this] {
            BaseListScene* script = Script();
            return script && script->HasStarted() && script->RunningTaskCount("Init") == 0;
        }, 120.0);
    }

    // Opens `scene` against `slow`, which holds its reply until ReleaseLate: the list's request
    // is on its way and unanswered when this returns.
    void OpenWithTheReplyHeld(FixedReplyServer& slow, const std::string& scene) {
        slow.Hold();
        CatalogueManager::SetSettings(BackendConfig{slow.BaseUrl(), "Key"});
        LoadAndRun(scene);
        ASSERT_TRUE(slow.WaitUntilHeld(1));
    }
    // Lets the held reply go, with the log cleared so that a handler it reaches shows, and runs
    // the frames it needs to arrive.
    void ReleaseLate(FixedReplyServer& slow) {
        Log::ClearHistory();
        slow.Release();
        ASSERT_TRUE(slow.WaitForRequests(1));
        RunUntilReal([] { return false; }, 0.3);
    }

    // A tap on the object's centre, as a finger makes it (down, then up on the next frame).
    bool Tap(const std::string& path) {
        PointerGesture gesture = PointerGesture::TapObject(path);
        for (int frame = 0; frame < 100; ++frame) {
            const GestureStep step = gesture.Step(E());
            if (step == GestureStep::Failed) {
                ADD_FAILURE() << path << ": " << gesture.Error();
                return false;
            }
            E().RunFrame();
            if (step == GestureStep::Last) {
                E().RunFrame();  // the frame in which a requested load happens
                return true;
            }
        }
        return false;
    }

    bool Shown(const std::string& path) { return S().Find(path) != nullptr; }
    std::string Text(const std::string& path) {
        SceneObject* object = S().Find(path, true);
        auto* text = object ? object->GetComponent<TextHolder>() : nullptr;
        return text ? text->GetText() : std::string("<no text at " + path + ">");
    }
    std::size_t CardCount() { return S().FindObjectsWithTag("ListItem").size(); }

    TempDir catalogueDir;
    ServerProcess server;
};

}  // namespace vr360::test
