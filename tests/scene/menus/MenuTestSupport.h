#pragma once
// A fixture for the menu scenes: the engine with every scene registered, real button and
// toggle clicks (through the controls' own click handling, which honours interactable), and
// lookups of the built scenes' objects.

#include <string>

#include <gtest/gtest.h>

#include "engine/ui/Ui.h"
#include "scenes/SceneBuilders.h"
#include "support/EngineTestSupport.h"

namespace vr360::test {

class MenuSceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterAllScenes(E().Scenes());
        SetNetwork(true);
        // The surviving AppObject restores the stored flags when it is first created; making it
        // here lets each test set the flags it starts from.
        E().Scenes().Register("TestStart", BuildBareScene);
        LoadAndRun("TestStart");
    }

    void SetNetwork(bool reachable) {
        E().GetReachability().Force(reachable ? NetworkReachability::ReachableViaLocalAreaNetwork
                                              : NetworkReachability::NotReachable);
    }

    // Loads a scene and runs until its scripts have started.
    void Open(const std::string& name) {
        LoadAndRun(name);
        RunFrames(1);
        ASSERT_EQ(E().Scenes().CurrentName(), name);
    }

    SceneObject* Object(const std::string& path) { return S().Find(path); }

    template <class T>
    T* Get(const std::string& path) {
        SceneObject* object = S().Find(path, true);
        return object ? object->GetComponent<T>() : nullptr;
    }

    // A click as the UI delivers it, then the frame in which a requested load happens.
    void Click(const std::string& path) {
        auto* selectable = Get<Selectable>(path);
        ASSERT_NE(selectable, nullptr) << path;
        selectable->OnPointerClick();
        RunFrames(1);
    }

    bool IsShown(const std::string& path) {
        auto* graphic = Get<Image>(path);
        return graphic && graphic->IsActiveAndEnabled();
    }

    std::string CurrentScene() { return E().Scenes().CurrentName(); }
};

}  // namespace vr360::test
