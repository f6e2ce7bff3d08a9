// Lifetime rules of the scene layer that scripts lean on: unloads and teardown while scripts
// change the tree, where an instance stands under a parent, the reference lists of
// components, and event handlers whose owner is gone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "engine/Event.h"
#include "engine/Log.h"
#include "engine/scene/Behaviour.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

int gDestroyedSpawns = 0;

class Spawn : public Behaviour {
    VR360_CLONEABLE(Spawn)
public:
    void OnDestroy() override { ++gDestroyedSpawns; }
};

// A script whose OnDisable changes the root list, as a button handler run from OnDisable can.
class Meddler : public Behaviour {
    VR360_CLONEABLE(Meddler)
public:
    enum class Kind { CreateRoots, MoveRootUnderKeeper, MoveKeptChildToRoot };
    Kind kind = Kind::CreateRoots;

    void OnDisable() override {
        Scene& scene = *GetScene();
        switch (kind) {
            case Kind::CreateRoots:
                // Enough to make the root list grow its storage.
                for (int i = 0; i < 64; ++i) scene.CreateObject("Spawned")->AddComponent<Spawn>();
                break;
            case Kind::MoveRootUnderKeeper:
                if (SceneObject* other = scene.Find("Other", true)) other->SetParent(scene.Find("Keeper", true), true);
                break;
            case Kind::MoveKeptChildToRoot:
                if (SceneObject* child = scene.Find("Keeper/KeptChild", true)) child->SetParent(nullptr, true);
                break;
        }
    }
};

class SceneLifetime : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        gDestroyedSpawns = 0;
    }
    // "Old": a persistent Keeper with a child, the meddler, and another root after it.
    void BuildOld(Meddler::Kind kind) {
        E().Scenes().Register("Old", [kind](Scene& scene) {
            SceneObject* keeper = scene.CreateObject("Keeper");
            scene.CreateObject("KeptChild", keeper);
            scene.KeepOnLoad(keeper);
            scene.CreateObject("Meddler")->AddComponent<Meddler>()->kind = kind;
            scene.CreateObject("Other")->AddComponent<Spawn>();
        });
        E().Scenes().Register("New", [](Scene& scene) { scene.CreateObject("Fresh"); });
        LoadAndRun("Old");
    }
};

TEST_F(SceneLifetime, UnloadingWalksASnapshotWhileOnDisableChangesTheRoots) {
    struct Case {
        const char* name;
        Meddler::Kind kind;
        bool otherSurvives;      // moved under the persistent Keeper
        bool keptChildSurvives;  // moved out of it, to the roots of the old scene
    };
    for (const Case& c : {Case{"creates roots", Meddler::Kind::CreateRoots, false, true},
                          Case{"moves a root under a kept object", Meddler::Kind::MoveRootUnderKeeper, true, true},
                          Case{"moves a kept child to the root", Meddler::Kind::MoveKeptChildToRoot, false, false}}) {
        SCOPED_TRACE(c.name);
        StartEngine();
        gDestroyedSpawns = 0;
        BuildOld(c.kind);
        LoadAndRun("New");
        EXPECT_EQ(S().Find("Meddler", true), nullptr);
        // Whatever the old scene's scripts made while it went, went with it.
        EXPECT_EQ(S().Find("Spawned", true), nullptr);
        if (c.kind == Meddler::Kind::CreateRoots) {
            EXPECT_EQ(gDestroyedSpawns, 65);  // 64 spawned and Other
        }
        EXPECT_EQ(S().Find("Other", true) != nullptr, c.otherSurvives);
        EXPECT_EQ(S().Find("KeptChild", true) != nullptr, c.keptChildSurvives);
        EXPECT_NE(S().Find("Keeper"), nullptr);
        EXPECT_NE(S().Find("Fresh"), nullptr);
    }
}

TEST_F(SceneLifetime, EngineTeardownWalksASnapshotWhileOnDisableCreatesRoots) {
    BuildOld(Meddler::Kind::CreateRoots);
    StopEngine();
    EXPECT_EQ(gDestroyedSpawns, 65);
}

// Records where its object stands when it wakes.
class PlacementProbe : public Behaviour {
    VR360_CLONEABLE(PlacementProbe)
public:
    glm::vec3 awakePosition{-99.0f};
    void Awake() override { awakePosition = GetTransform().GetPosition(); }
};

bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }
bool Near(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }

TEST_F(SceneLifetime, InstantiateUnderAParentKeepsTheWorldOrTheLocalPlacementAsAsked) {
    SceneObject* holder = S().CreateObject("Holder");
    holder->GetTransform().SetPosition({1, 2, 3});
    holder->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    holder->GetTransform().SetLocalScale(glm::vec3(2.0f));
    SceneObject* card = S().CreateTemplate("Card");
    const glm::quat tilt = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
    card->GetTransform().SetLocalPosition({0, 0, 1});
    card->GetTransform().SetLocalRotation(tilt);
    card->AddComponent<PlacementProbe>();

    SceneObject* local = S().Instantiate(*card, holder, InstancePlacement::KeepLocal);
    EXPECT_EQ(local->GetParent(), holder);
    EXPECT_TRUE(Near(local->GetTransform().GetLocalPosition(), {0, 0, 1}));
    EXPECT_TRUE(Near(local->GetTransform().GetLocalRotation(), tilt));
    EXPECT_TRUE(Near(local->GetTransform().GetPosition(), {3, 2, 3}));  // turned and doubled by the holder
    EXPECT_TRUE(Near(local->GetTransform().GetLossyScale(), glm::vec3(2.0f)));

    SceneObject* world = S().Instantiate(*card, holder, InstancePlacement::KeepWorld);
    EXPECT_EQ(world->GetParent(), holder);
    EXPECT_TRUE(Near(world->GetTransform().GetPosition(), {0, 0, 1}));
    EXPECT_TRUE(Near(world->GetTransform().GetRotation(), tilt));
    EXPECT_TRUE(Near(world->GetTransform().GetLossyScale(), glm::vec3(1.0f)));

    SceneObject* placed = S().Instantiate(*card, glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0), holder);
    EXPECT_EQ(placed->GetParent(), holder);
    EXPECT_TRUE(Near(placed->GetTransform().GetPosition(), {5, 0, 0}));

    // Each instance woke where it stands, not where the copy was first put.
    for (SceneObject* copy : {local, world, placed}) {
        EXPECT_TRUE(Near(copy->GetComponent<PlacementProbe>()->awakePosition, copy->GetTransform().GetPosition()))
            << copy->GetPath();
    }
}

// References split over a class and its base, one of them a list.
class BaseLinks : public Behaviour {
    VR360_CLONEABLE(BaseLinks)
public:
    ObjectRef first;
    void VisitRefs(RefVisitor& visit) override { visit(first); }
};
class DerivedLinks : public BaseLinks {
    VR360_CLONEABLE(DerivedLinks)
public:
    std::vector<ObjectRef> rest;
    ObjectRef outside;
    void VisitRefs(RefVisitor& visit) override {
        BaseLinks::VisitRefs(visit);
        visit(rest);
        visit(outside);
    }
};
// Hands the visitor a copy of its field, so the field is never remapped.
class CopyingLinks : public Behaviour {
    VR360_CLONEABLE(CopyingLinks)
public:
    ObjectRef target;
    void VisitRefs(RefVisitor& visit) override {
        ObjectRef copy = target;
        visit(copy);
    }
};

TEST_F(SceneLifetime, VisitRefsRemapsEveryListedReferenceOfTheClassAndItsBase) {
    SceneObject* outside = S().CreateObject("Outside");
    SceneObject* tmpl = S().CreateTemplate("Panel");
    SceneObject* a = S().CreateObject("A", tmpl);
    SceneObject* b = S().CreateObject("B", a);
    auto* links = tmpl->AddComponent<DerivedLinks>();
    links->first = b;
    links->rest = {a, tmpl, outside};
    links->outside = outside;

    SceneObject* copy = S().Instantiate(*tmpl);
    auto* copied = copy->GetComponent<DerivedLinks>();
    EXPECT_EQ(copied->first.Get(), copy->FindChild("A/B"));
    ASSERT_EQ(copied->rest.size(), 3u);
    EXPECT_EQ(copied->rest[0].Get(), copy->FindChild("A"));
    EXPECT_EQ(copied->rest[1].Get(), copy);
    EXPECT_EQ(copied->rest[2].Get(), outside);
    EXPECT_EQ(copied->outside.Get(), outside);
    EXPECT_FALSE(Log::Contains("still refers into its source"));
}

TEST_F(SceneLifetime, TheDebugCheckNamesACopyThatStillPointsIntoItsTemplate) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check runs in debug builds";
#endif
    SceneObject* tmpl = S().CreateTemplate("Broken");
    SceneObject* inner = S().CreateObject("Inner", tmpl);
    tmpl->AddComponent<CopyingLinks>()->target = inner;
    SceneObject* copy = S().Instantiate(*tmpl);
    EXPECT_EQ(copy->GetComponent<CopyingLinks>()->target.Get(), inner);  // the fault the check reports
    EXPECT_TRUE(Log::Contains("Instantiate: a component of \"Broken\" (copied from \"Broken\") still refers into its source"));
}

// An event on one object and a listener on another that counts through its own fields.
class Emitter : public Behaviour {
    VR360_CLONEABLE(Emitter)
public:
    Event<int> changed;
};
class Listener : public Behaviour {
    VR360_CLONEABLE(Listener)
public:
    ComponentRef<Emitter> source;
    int* total = nullptr;
    int id = 0;
    void Listen() {
        if (Emitter* e = source.Get()) id = e->changed.Subscribe(*this, [this](int v) { *total += v + mOffset; });
    }
    void VisitRefs(RefVisitor& visit) override { visit(source); }

private:
    int mOffset = 0;
};

TEST_F(SceneLifetime, AHandlerWhoseOwnerIsGoneNeverRuns) {
    auto* emitter = S().CreateObject("Emitter")->AddComponent<Emitter>();
    int total = 0;
    auto* kept = S().CreateObject("Kept")->AddComponent<Listener>();
    auto* gone = S().CreateObject("Gone")->AddComponent<Listener>();
    for (Listener* l : {kept, gone}) {
        l->source = emitter;
        l->total = &total;
        l->Listen();
    }
    emitter->changed.Raise(1);
    EXPECT_EQ(total, 2);

    gone->GetSceneObject()->Destroy();
    emitter->changed.Raise(10);  // destroyed, memory not yet freed
    EXPECT_EQ(total, 12);
    RunFrames(1);                // now freed
    emitter->changed.Raise(100);
    EXPECT_EQ(total, 112);
    EXPECT_EQ(emitter->changed.HandlerCount(), 1u);

    // Nothing is subscribed for an owner that is already gone.
    kept->GetSceneObject()->Destroy();
    EXPECT_EQ(emitter->changed.Subscribe(*kept, [&](int) { total = -1; }), 0);
    emitter->changed.Raise(1000);
    EXPECT_EQ(total, 112);
    EXPECT_FALSE(emitter->changed.HasHandlers());
}

// A component's single callback, to check the copy rule on both kinds of callback.
class Notifier : public Behaviour {
    VR360_CLONEABLE(Notifier)
public:
    Event<> raised;
    CallbackField<std::function<void(int)>> onValue;
};

TEST_F(SceneLifetime, AnInstanceNeverInheritsItsTemplatesCallbacks) {
    SceneObject* tmpl = S().CreateTemplate("Item");
    auto* notifier = tmpl->AddComponent<Notifier>();
    auto* owner = S().CreateObject("Owner")->AddComponent<Emitter>();
    int templateCalls = 0;
    notifier->raised.Subscribe(*owner, [&] { ++templateCalls; });
    notifier->onValue = [&](int) { ++templateCalls; };

    auto* copy = S().Instantiate(*tmpl)->GetComponent<Notifier>();
    EXPECT_FALSE(copy->raised.HasHandlers());
    EXPECT_FALSE(copy->onValue);
    int copyCalls = 0;
    copy->onValue = [&](int v) { copyCalls += v; };
    copy->onValue(3);
    EXPECT_EQ(copyCalls, 3);
    // The template keeps its own.
    notifier->raised.Raise();
    notifier->onValue(0);
    EXPECT_EQ(templateCalls, 2);
}

}  // namespace
}  // namespace vr360
