/*
 * Drives a test engine frame by frame and checks when scene objects wake, start, update and go,
 * how paths find them, how templates are copied and what a scene load leaves behind. Probe
 * components append each lifecycle step to one journal, reached through a global pointer that the
 * fixture sets for the length of a test. A test usually builds objects, runs frames, clears the
 * journal to drop the set-up steps, acts, and then compares the journal with an exact sequence. A
 * change in the order of steps therefore fails a test just as a missing step does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Scene.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

// Points at the running test's journal. While it is null, probes still run but record nothing.
std::vector<std::string>* gJournal = nullptr;

// Writes every lifecycle step into the journal, named after its object.
class Probe : public Behaviour {
    VR360_CLONEABLE(Probe)
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // The name is read when the step happens, so an entry shows what the object was called at that
    // moment, for example "A.Awake".
    void Note(const char* step) {
        if (gJournal) gJournal->push_back(GetSceneObject()->GetName() + "." + step);
    }
};

// Holds references inside and outside its template, to check remapping.
class Linker : public Behaviour {
    VR360_CLONEABLE(Linker)
public:
    ObjectRef inside;
    ObjectRef outside;
    ComponentRef<Probe> probeInside;
    // The fields themselves go to the visitor, not copies of them, because Instantiate redirects a
    // reference by writing through the visitor. A field left out here would not be remapped in an
    // instance.
    void VisitRefs(RefVisitor& visit) override {
        visit(inside);
        visit(outside);
        visit(probeInside);
    }
};

class SceneObjects : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        gJournal = &journal;
    }
    // The pointer is cleared before the base class tears down, so no step that a leftover probe
    // takes from then on reaches the journal.
    void TearDown() override {
        gJournal = nullptr;
        test::EngineTest::TearDown();
    }
    std::vector<std::string> journal;
};

TEST_F(SceneObjects, BuildWakesEveryObjectBeforeAnyStarts) {
    E().Scenes().Register("Lifecycle", [](Scene& scene) {
        scene.CreateObject("A")->AddComponent<Probe>();
        scene.CreateObject("B")->AddComponent<Probe>();
        SceneObject* hidden = scene.CreateObject("Hidden");
        hidden->AddComponent<Probe>();
        // The probe is already attached when its object is switched off, yet the first journal has
        // no entry for Hidden: adding a component inside a build function does not wake it on the
        // spot.
        hidden->SetActive(false);
    });
    LoadAndRun("Lifecycle");
    // Awake and OnEnable run as a pair for one object before the next object wakes. Both Starts
    // follow, and the Updates of the first frame come last.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "A.Start",
                                                 "B.Start", "A.Update", "B.Update"}));
    journal.clear();
    // Outside a build, activation wakes the object within the call, before any frame runs. Start
    // waits for the next frame, where it comes ahead of every Update.
    S().Find("Hidden", true)->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"Hidden.Awake", "Hidden.OnEnable"}));
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Hidden.Awake", "Hidden.OnEnable", "Hidden.Start", "A.Update",
                                                 "B.Update", "Hidden.Update"}));
}

// Makes an object with a Probe in its first Update, as a list makes its cards from a reply.
class Maker : public Behaviour {
    VR360_CLONEABLE(Maker)
public:
    void Update() override {
        // The flag limits this to one object, however many frames run. AddComponent returns the
        // new probe, so the comparison with null sets the flag to true.
        if (!made) made = GetSceneObject()->GetScene()->CreateObject("Made")->AddComponent<Probe>() != nullptr;
    }
    bool made = false;
};

TEST_F(SceneObjects, WhatAFrameStepMakesStartsBeforeThatFrameIsDrawnAndUpdatesFromTheNext) {
    S().CreateObject("Maker")->AddComponent<Maker>();
    // The hook marks in the journal the point where a frame is drawn. It captures the fixture, so
    // it is removed before the test ends.
    const int hook = E().AddFrameHook(FramePhase::Render, [this] { journal.push_back("render"); });
    RunFrames(2);
    E().RemoveFrameHook(hook);
    // In frame one Maker's Update creates Made, which wakes at once and starts before "render" but
    // gets no Update. Frame two brings its first Update and the second "render".
    EXPECT_EQ(journal, (std::vector<std::string>{"Made.Awake", "Made.OnEnable", "Made.Start", "render", "Made.Update",
                                                 "render"}));
}

TEST_F(SceneObjects, DeactivatingAParentDisablesTheSubtreeAndStartRunsOnce) {
    SceneObject* parent = S().CreateObject("P");
    SceneObject* child = S().CreateObject("C", parent);
    child->AddComponent<Probe>();
    RunFrames(1);
    journal.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->IsActiveInHierarchy());
    // Switching off a parent leaves the child's own flag set, which is why the child comes back
    // when the parent does, without a call on the child itself.
    EXPECT_TRUE(child->IsActiveSelf());
    parent->SetActive(true);
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"C.OnDisable", "C.OnEnable", "C.Update"}));
}

TEST_F(SceneObjects, DestroyIsDeferredButRefsAndQueriesForgetAtOnce) {
    SceneObject* alert = S().CreateObject("AlertObject");
    SceneObject* network = S().CreateObject("NetworkAlert", alert);
    network->SetTag("Alert");
    network->AddComponent<Probe>();
    ObjectRef ref(network);
    RunFrames(1);
    journal.clear();

    ASSERT_EQ(S().Find("AlertObject/NetworkAlert"), network);
    // OnDisable runs inside Destroy, while OnDestroy and the freeing of memory wait for the
    // frame's end. The raw pointer may be read until then, but not after the next RunFrames.
    network->Destroy();
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_EQ(S().Find("AlertObject/NetworkAlert"), nullptr);
    EXPECT_TRUE(S().FindObjectsWithTag("Alert").empty());
    EXPECT_EQ(network->GetName(), "NetworkAlert");  // memory stays until the frame ends
    EXPECT_EQ(journal, (std::vector<std::string>{"NetworkAlert.OnDisable"}));
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"NetworkAlert.OnDisable", "NetworkAlert.OnDestroy"}));
    EXPECT_EQ(alert->GetChildCount(), 0u);
}

TEST_F(SceneObjects, RefsNeverResolveToAReusedSlot) {
    ObjectRef first(S().CreateObject("First"));
    first->Destroy();
    RunFrames(1);
    SceneObject* second = S().CreateObject("Second");  // may reuse the freed slot
    // Both checks hold whether or not the slot was reused, so the test does not depend on how the
    // scene hands out slots.
    EXPECT_FALSE(first.IsAlive());
    EXPECT_NE(first.Get(), second);
}

TEST_F(SceneObjects, FindMatchesPathEndsSiblingIndicesAndActiveObjectsOnly) {
    SceneObject* items = S().CreateObject("Items");
    for (int i = 0; i < 3; ++i) {
        SceneObject* item = S().CreateObject("ListItem", items);
        // Each thumbnail carries its item's index as its tag, so the checks below can tell which
        // of three identically named branches a path reached.
        S().CreateObject("Thumbnail", S().CreateObject("ListItemBackgroundGradation", item))->SetTag(std::to_string(i));
    }
    S().CreateObject("Thumbnail");  // a root of the same name after them
    // A path may begin below the root, here under Items. Indices count from zero, and a name
    // without an index takes the first match.
    EXPECT_EQ(S().Find("ListItem[2]/ListItemBackgroundGradation/Thumbnail")->GetTag(), "2");
    EXPECT_EQ(S().Find("ListItem/ListItemBackgroundGradation/Thumbnail")->GetTag(), "0");
    EXPECT_EQ(S().Find("Thumbnail")->GetTag(), "0");  // first in tree order
    EXPECT_EQ(S().Find("/Thumbnail")->GetParent(), nullptr);  // anchored at the root
    EXPECT_EQ(S().Find("ListItem[3]"), nullptr);
    EXPECT_EQ(S().Find("Items/Missing"), nullptr);
    // An index that is not closed gives null, like a path that matches nothing.
    EXPECT_EQ(S().Find("ListItem["), nullptr);

    S().Find("ListItem[1]")->SetActive(false);
    // Inactive objects are skipped, so the active ones keep their sibling numbers.
    EXPECT_EQ(S().Find("ListItem[1]/ListItemBackgroundGradation/Thumbnail"), nullptr);
    // The second argument lets Find see inactive objects, and index 1 still names the hidden item.
    // The tag search below misses "1" although only the thumbnail's ancestor was switched off.
    EXPECT_NE(S().Find("ListItem[1]/ListItemBackgroundGradation/Thumbnail", true), nullptr);
    EXPECT_EQ(S().FindObjectsWithTag("1").size(), 0u);
    EXPECT_EQ(S().FindObjectsWithTag("2").size(), 1u);
}

TEST_F(SceneObjects, InstantiateRemapsReferencesInsideTheTemplateAndKeepsOutsideOnes) {
    SceneObject* camera = S().CreateObject("Camera");
    SceneObject* tmpl = S().CreateTemplate("Alert");
    SceneObject* button = S().CreateObject("CloseButton", tmpl);
    Probe* templateProbe = button->AddComponent<Probe>();
    Linker* linker = tmpl->AddComponent<Linker>();
    linker->inside = button;
    linker->outside = camera;
    linker->probeInside = templateProbe;
    tmpl->GetTransform().SetLocalPosition({0, 0.5f, 3});

    EXPECT_EQ(S().Find("Alert", true), nullptr);  // templates are not part of the scene
    RunFrames(1);
    EXPECT_TRUE(journal.empty());                  // and never run

    SceneObject* copy = S().Instantiate(*tmpl);
    // Only the copy's probe has woken, and it did so before Instantiate returned.
    EXPECT_EQ(journal, (std::vector<std::string>{"CloseButton.Awake", "CloseButton.OnEnable"}));
    Linker* copied = copy->GetComponent<Linker>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->inside.Get(), copy->FindChild("CloseButton"));
    EXPECT_NE(copied->inside.Get(), button);
    EXPECT_EQ(copied->outside.Get(), camera);
    // A component reference is remapped like an object reference: it leads to the probe on the
    // copied button, not to the template's.
    EXPECT_EQ(copied->probeInside.Get(), copy->FindChild("CloseButton")->GetComponent<Probe>());
    EXPECT_EQ(copy->GetTransform().GetLocalPosition(), glm::vec3(0, 0.5f, 3));
    EXPECT_EQ(S().Find("Alert/CloseButton"), copy->FindChild("CloseButton"));

    // A change made to the template afterwards shows in the next instance only.
    button->SetName("OkButton");
    SceneObject* second = S().Instantiate(*tmpl);
    EXPECT_NE(second->FindChild("OkButton"), nullptr);
    EXPECT_NE(copy->FindChild("CloseButton"), nullptr);
}

TEST_F(SceneObjects, PersistentObjectsSurviveLoadsAndOthersGo) {
    E().Scenes().Register("One", [](Scene& scene) {
        SceneObject* keeper = scene.CreateObject("Keeper");
        keeper->AddComponent<Probe>();
        scene.KeepOnLoad(keeper);
        scene.CreateObject("Local")->AddComponent<Probe>();
        scene.CreateTemplate("Tmpl");
    });
    E().Scenes().Register("Two", [](Scene& scene) { scene.CreateObject("Fresh"); });
    LoadAndRun("One");
    ObjectRef keeper(S().Find("Keeper"));
    ObjectRef local(S().Find("Local"));
    journal.clear();
    LoadAndRun("Two");
    EXPECT_TRUE(keeper.IsAlive());
    EXPECT_FALSE(local.IsAlive());
    EXPECT_EQ(E().Scenes().CurrentName(), "Two");
    EXPECT_NE(S().Find("Fresh"), nullptr);
    // Local is disabled and destroyed by the load. Keeper is neither disabled nor woken or started
    // again; it just goes on updating.
    EXPECT_EQ(journal, (std::vector<std::string>{"Local.OnDisable", "Local.OnDestroy", "Keeper.Update"}));
}

TEST_F(SceneObjects, SceneLoadTakesEffectAfterTheCurrentFrame) {
    E().Scenes().Register("A", [](Scene& scene) { scene.CreateObject("InA"); });
    E().Scenes().Register("B", [](Scene& scene) { scene.CreateObject("InB"); });
    LoadAndRun("A");
    // LoadScene only records the request. The old scene stays current and its objects can be found
    // until the next frame has run.
    E().Scenes().LoadScene("B");
    EXPECT_EQ(E().Scenes().CurrentName(), "A");
    EXPECT_NE(S().Find("InA"), nullptr);
    RunFrames(1);
    EXPECT_EQ(E().Scenes().CurrentName(), "B");
    EXPECT_EQ(S().Find("InA"), nullptr);
    // An unregistered name leaves no load pending, so later frames stay in the present scene.
    E().Scenes().LoadScene("NoSuchScene");
    EXPECT_FALSE(E().Scenes().HasPendingLoad());
}

}  // namespace
}  // namespace vr360
