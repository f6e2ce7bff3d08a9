// VRButton with the gaze kit: the gaze ray from the camera against real colliders, the shared
// radial ring, taps through the camera's screen ray, and the tint of a per-object material.

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/EulerAngles.h"
#include "support/EngineTestSupport.h"
#include "vr/VRButton.h"

namespace vr360 {
namespace {

// Checks VRButton by simulating the gaze: the camera carries the eye raycaster and one radial
// ring, buttons stand around it at chosen headings, and frames are run at a fixed rate. A turn of
// the camera moves the gaze ray, a hit raises the gaze-over that starts the ring, and a full ring
// selects the gazed button. Buttons share that ring, so several tests make sure that only the
// gazed one reacts to it. Timing follows one rule: the first frame raises the gaze-over and the
// next 90 fill the ring, so a selection lands on frame 91. Tests that only need a selection run
// kFillFrames + 2 frames, which leaves one to spare.
constexpr int kFillFrames = 90;  // 1.5 s at 60 Hz

class GazeButtonTest : public test::EngineTest {
protected:
    // The ring and the raycaster sit on the camera object itself, so turning that object turns the
    // gaze ray. Each test gets a new fixture from gtest, so these objects are made afresh and the
    // counters start at zero.
    void SetUp() override {
        EngineTest::SetUp();
        camera = S().CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>();
        timer = camera->AddComponent<RadialTimer>();
        raycaster = camera->AddComponent<EyeRaycaster>();
    }

    // A 1×1 box five metres ahead at heading `headingDegrees`.
    VRButton* AddButton(const std::string& name, float headingDegrees, int* calls) {
        SceneObject* object = S().CreateObject(name);
        const glm::quat turn = QuatFromEulerDegrees({0.0f, headingDegrees, 0.0f});
        // Turning the forward offset puts the box on a circle around the camera: heading 30 gives
        // about x = 2.5, z = 4.3. Seen from the centre the box reaches only some 6 degrees to each
        // side, so buttons 40 or 60 degrees apart are never under the gaze together.
        object->GetTransform().SetPosition(turn * glm::vec3(0.0f, 0.0f, 5.0f));
        object->GetTransform().SetRotation(turn);
        object->AddComponent<BoxCollider>();
        auto* target = object->AddComponent<GazeTarget>();
        // Wired before the button becomes active, as owners do.
        object->SetActive(false);
        auto* button = object->AddComponent<VRButton>();
        button->m_RadialTimer = timer;
        button->m_InteractiveItem = target;
        // The pointer is captured, not the count, so it must outlive the button. Passing null is
        // fine only if the callback is replaced before a selection can happen.
        button->callbackOnSelectComplete = [calls](SceneObject*) { ++*calls; };
        object->SetActive(true);
        return button;
    }

    // Only sets the rotation. The gaze-over or gaze-out that follows from it comes with the next
    // frame run, so a test must call RunFrames before it checks the result.
    void LookAt(float headingDegrees) {
        camera->GetTransform().SetRotation(QuatFromEulerDegrees({0.0f, headingDegrees, 0.0f}));
    }

    SceneObject* camera = nullptr;
    RadialTimer* timer = nullptr;
    EyeRaycaster* raycaster = nullptr;
    // What the callbacks record lives in the fixture: the scene's teardown still raises gaze-out.
    int calls = 0, callsA = 0, callsB = 0, outs = 0, selected = 0;
    std::vector<std::string> order;
    std::vector<int> tags;
};

TEST_F(GazeButtonTest, OnlyTheGazedButtonFiresOnceWhenTheSharedRingFills) {
    AddButton("A", -30.0f, &callsA);
    AddButton("B", 30.0f, &callsB);
    LookAt(-30.0f);

    RunFrames(1);  // gaze-over: the ring starts
    EXPECT_TRUE(timer->IsVisible());
    // Frame 1 plus these 89 make 90 frames: the ring is nearly full but the selection is still one
    // frame away.
    RunFrames(kFillFrames - 1);
    EXPECT_EQ(callsA, 0) << "fired before the ring was full";
    EXPECT_GT(timer->FillAmount(), 0.95f);
    RunFrames(1);
    EXPECT_EQ(callsA, 1);
    EXPECT_EQ(callsB, 0);
    // After a selection with a callback the ring is hidden and does not start again while the
    // gaze stays.
    EXPECT_FALSE(timer->IsVisible());
    // Three more fill times under an unmoved gaze would bring further selections if the ring
    // started again.
    RunFrames(3 * kFillFrames);
    EXPECT_EQ(callsA, 1);
    EXPECT_EQ(callsB, 0);
}

TEST_F(GazeButtonTest, GazeLeavingJustBeforeTheRingFillsSelectsNothing) {
    VRButton* button = AddButton("A", 0.0f, &calls);
    button->callbackHandleOut = [this](SceneObject*) { ++outs; };
    LookAt(0.0f);
    RunFrames(kFillFrames - 1);  // one frame short of full
    // The selection would land on frame 91; the gaze is gone on frame 90. The long run afterwards
    // shows that nothing is left pending.
    LookAt(90.0f);
    RunFrames(1);
    EXPECT_FALSE(timer->IsVisible());
    EXPECT_EQ(timer->FillAmount(), 0.0f);
    EXPECT_FALSE(button->m_GazeOver);
    EXPECT_EQ(outs, 1);
    RunFrames(3 * kFillFrames);
    EXPECT_EQ(calls, 0);
}

TEST_F(GazeButtonTest, TheUsersGazeTimeSetsTheFramesToSelectAndALeavingGazeStillEmptiesTheRing) {
    struct Case {
        float setting;  // what the settings store is given
        int frames;     // frames at 60 Hz from the gaze-over to the selection
    };
    // Kept between 0.6 s and 3 s: a stored value outside is read as the nearer end.
    const Case cases[] = {{0.6f, 36}, {1.5f, 90}, {2.1f, 126}, {3.0f, 180}, {0.1f, 36}, {9.0f, 180}};
    VRButton* button = AddButton("A", 0.0f, &calls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Ends the gaze left on the button by the previous case. Without a gaze-out in between,
        // the next look would not be a new gaze-over and the ring would not start.
        LookAt(180.0f);
        RunFrames(2);
        RadialTimer::SetUserDwellSeconds(c.setting);
        calls = 0;
        // A gaze that leaves one frame short of full selects nothing and empties the ring.
        LookAt(0.0f);
        // The first of these frames only raises the gaze-over, so the ring is one frame short:
        // with 0.6 s, 36 frames pass here and the selection would come on the 37th.
        RunFrames(c.frames);
        EXPECT_EQ(calls, 0);
        LookAt(90.0f);
        RunFrames(1);
        EXPECT_EQ(timer->FillAmount(), 0.0f);
        // Back on it, the full time again.
        LookAt(0.0f);
        RunFrames(c.frames);
        EXPECT_EQ(calls, 0) << "the ring kept what the first gaze filled";
        RunFrames(1);
        EXPECT_EQ(calls, 1);
        // Either state alone is accepted after a selection; what must not happen is a gazed button
        // whose ring is filling again.
        EXPECT_FALSE(button->m_GazeOver && timer->IsFilling());
    }
    // A scene that fixes its own time keeps it.
    timer->SelectionDurationSeconds = 0.5f;
    LookAt(180.0f);
    RunFrames(2);
    calls = 0;
    LookAt(0.0f);
    RunFrames(31);
    EXPECT_EQ(calls, 1);
}

TEST_F(GazeButtonTest, SelectionCallsTheOutHookOnceAfterTheSelectCallback) {
    // The null counter is never touched, because the next line replaces the callback that would
    // use it.
    VRButton* button = AddButton("A", 0.0f, nullptr);
    button->callbackOnSelectComplete = [this](SceneObject* obj) { order.push_back("select:" + obj->GetName()); };
    button->callbackHandleOver = [this](SceneObject*) { order.push_back("over"); };
    button->callbackHandleOut = [this](SceneObject*) { order.push_back("out"); };
    LookAt(0.0f);
    RunFrames(kFillFrames + 2);
    // The out hook runs although the camera never turned away: the selection itself ends the gaze
    // for the button. Comparing the whole list also catches a hook that runs twice or in the wrong
    // order.
    EXPECT_EQ(order, (std::vector<std::string>{"over", "select:A", "out"}));
}

TEST_F(GazeButtonTest, WithoutCallbackTheFullRingStaysUntilTheGazeLeaves) {
    VRButton* button = AddButton("A", 0.0f, &calls);
    // Without this callback the selection takes its other path: OnButtonSelected is still raised,
    // but the ring is not hidden and the button stays gazed.
    button->callbackOnSelectComplete = nullptr;
    button->OnButtonSelected.Subscribe(*button, [this](VRButton&) { ++selected; });
    LookAt(0.0f);
    RunFrames(kFillFrames + 10);
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(timer->IsVisible());
    EXPECT_EQ(timer->FillAmount(), 1.0f);
    EXPECT_TRUE(button->m_GazeOver);
    LookAt(180.0f);
    RunFrames(1);
    EXPECT_FALSE(timer->IsVisible());
}

TEST_F(GazeButtonTest, AButtonHiddenByItsOwnerCannotFire) {
    VRButton* button = AddButton("A", 0.0f, &calls);
    LookAt(0.0f);
    // A third of the fill time, so the ring is running and the button is marked as gazed when it
    // is hidden.
    RunFrames(30);
    ASSERT_TRUE(button->m_GazeOver);
    button->GetSceneObject()->SetActive(false);
    RunFrames(3 * kFillFrames);
    EXPECT_EQ(calls, 0);
    // Shown again with the gaze still on it: the gaze counts from its return.
    button->GetSceneObject()->SetActive(true);
    // Enough for a fill from empty: one frame for the gaze-over, 90 for the ring and one to spare.
    RunFrames(kFillFrames + 2);
    EXPECT_EQ(calls, 1);
}

TEST_F(GazeButtonTest, AButtonHiddenWhileGazedDoesNotFireWithTheNextOne) {
    VRButton* a = AddButton("A", -30.0f, &callsA);
    AddButton("B", 30.0f, &callsB);
    LookAt(-30.0f);
    RunFrames(30);
    ASSERT_TRUE(a->m_GazeOver);
    // A goes away in the middle of its gaze. If its gazed state outlived the hiding, A would take
    // the ring that B fills later as its own.
    a->GetSceneObject()->SetActive(false);  // an alert hides the cards
    RunFrames(10);
    LookAt(30.0f);
    RunFrames(10);
    a->GetSceneObject()->SetActive(true);  // back, but the gaze rests on B now
    // B had 10 frames before A came back, so it has 102 in all and passes the 91 it needs.
    RunFrames(kFillFrames + 2);
    EXPECT_EQ(callsB, 1);
    EXPECT_EQ(callsA, 0) << "A fired without being looked at";
}

// How an owner takes a gazed button away; the ring must go at once, not when it would fill.
struct HideCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it must not capture anything; they get
    // the button and its parent card as arguments.
    void (*hide)(VRButton& button, SceneObject& card);
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of HideCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }

class GazeButtonHideTest : public GazeButtonTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(GazeButtonHideTest, AGazedButtonTakenAwayHidesTheRingAtOnce) {
    VRButton* button = AddButton("A", 0.0f, &calls);
    SceneObject* card = S().CreateObject("Card");
    // Makes the button a child, so that the card cases reach it only through its parent and
    // nothing is called on the button itself.
    button->GetSceneObject()->SetParent(card);
    LookAt(0.0f);
    RunFrames(30);
    ASSERT_TRUE(timer->IsVisible());
    // Some cases destroy the button, so after the hide call its flag is read through this
    // reference and only if the component still exists.
    const ComponentRef<VRButton> ref(button);
    GetParam().hide(*button, *card);
    // No frame runs between the hide call and these checks, so the ring has to be cleared within
    // the call and not by a later gaze cast.
    EXPECT_FALSE(timer->IsVisible()) << "the ring stays over nothing";
    EXPECT_EQ(timer->FillAmount(), 0.0f);
    if (ref) {
        EXPECT_FALSE(ref->m_GazeOver);
    }
    RunFrames(3 * kFillFrames);
    EXPECT_FALSE(timer->IsVisible());
    EXPECT_EQ(calls, 0);
}

// The last argument builds the test names from the case names, which gtest wants to be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, GazeButtonHideTest,
    ::testing::Values(HideCase{"Deactivated", [](VRButton& b, SceneObject&) { b.GetSceneObject()->SetActive(false); }},
                      HideCase{"CardDeactivated", [](VRButton&, SceneObject& card) { card.SetActive(false); }},
                      HideCase{"Disabled", [](VRButton& b, SceneObject&) { b.SetEnabled(false); }},
                      HideCase{"Destroyed", [](VRButton& b, SceneObject&) { b.GetSceneObject()->Destroy(); }},
                      HideCase{"CardDestroyed", [](VRButton&, SceneObject& card) { card.Destroy(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GazeButtonTest, AButtonHiddenAndShownInOneFrameUnderTheGazeStillSelects) {
    VRButton* button = AddButton("A", 0.0f, &calls);
    LookAt(0.0f);
    RunFrames(30);
    // A page rebuilt in one frame: no gaze cast sees the button gone.
    button->GetSceneObject()->SetActive(false);
    // With no frame in between, the raycaster sees no change and has no reason to raise a new
    // gaze-over. The button has to find out on its return that the gaze is on it and start the
    // ring itself.
    button->GetSceneObject()->SetActive(true);
    EXPECT_TRUE(timer->IsVisible()) << "the gaze still rests on it: the ring starts again";
    RunFrames(kFillFrames + 2);
    EXPECT_EQ(calls, 1);
}

TEST_F(GazeButtonTest, ACopyOfTheGazedButtonIsNotGazed) {
    VRButton* a = AddButton("A", 0.0f, &callsA);
    LookAt(0.0f);
    RunFrames(30);
    const glm::quat turn = QuatFromEulerDegrees({0.0f, 90.0f, 0.0f});
    // Copied while the original is gazed, so m_GazeOver is true on the source and must not be
    // carried over. The copy stands at heading 90, away from the gaze.
    SceneObject* copy = S().Instantiate(*a->GetSceneObject(), turn * glm::vec3(0, 0, 5), turn);
    copy->GetComponent<VRButton>()->callbackOnSelectComplete = [this](SceneObject*) { ++callsB; };
    EXPECT_FALSE(copy->GetComponent<VRButton>()->m_GazeOver);
    // With the 30 frames before, the original has had 120 and passes the 91 it needs.
    RunFrames(kFillFrames);
    EXPECT_EQ(callsA, 1) << "the ring went on for the gazed original";
    EXPECT_EQ(callsB, 0);
}

TEST_F(GazeButtonTest, SwitchingTheRaycasterOffEndsTheSelection) {
    AddButton("A", 0.0f, &calls);
    LookAt(0.0f);
    RunFrames(30);
    // A disabled raycaster casts no more rays, so it must end the gaze it had raised; otherwise
    // the ring would fill with nothing left to stop it.
    raycaster->SetEnabled(false);
    RunFrames(1);
    EXPECT_FALSE(timer->IsVisible());
    RunFrames(3 * kFillFrames);
    EXPECT_EQ(calls, 0);
}

TEST_F(GazeButtonTest, ButtonsFromOneTemplateKeepTheSharedRingAndTheirOwnTargetAndTag) {
    SceneObject* item = S().CreateTemplate("ListItem");
    item->AddComponent<BoxCollider>();
    auto* target = item->AddComponent<GazeTarget>();
    auto* templ = item->AddComponent<VRButton>();
    templ->m_RadialTimer = timer;
    templ->m_InteractiveItem = target;
    for (int i = 0; i < 4; ++i) {
        // The copies stand at headings -60, -20, 20 and 60.
        const glm::quat turn = QuatFromEulerDegrees({0.0f, -60.0f + 40.0f * i, 0.0f});
        SceneObject* copy = S().Instantiate(*item, turn * glm::vec3(0, 0, 5), turn);
        auto* button = copy->GetComponent<VRButton>();
        // The target belongs to the template, so the reference must be moved to the copy's own
        // target. The ring lies outside the template, so that reference must stay as it is.
        ASSERT_EQ(button->m_InteractiveItem.Get(), copy->GetComponent<GazeTarget>());
        ASSERT_EQ(button->m_RadialTimer.Get(), timer);
        button->TagNo(10 + i);
        button->callbackOnSelectComplete = [this](SceneObject* obj) { tags.push_back(obj->GetComponent<VRButton>()->TagNo()); };
    }
    // Gazed out of creation order: index 2 at heading 20 gives tag 12, then index 0 at heading -60
    // gives tag 10. A tag or target shared between the copies would change this list.
    for (int i : {2, 0}) {
        LookAt(-60.0f + 40.0f * i);
        RunFrames(kFillFrames + 2);
    }
    EXPECT_EQ(tags, (std::vector<int>{12, 10}));
}

// Callbacks are bound on each instance: one bound on the template never fires for a copy.
TEST_F(GazeButtonTest, AnInstanceDoesNotInheritTheTemplatesCallbacks) {
    SceneObject* item = S().CreateTemplate("ListItem");
    item->AddComponent<BoxCollider>();
    auto* target = item->AddComponent<GazeTarget>();
    auto* templ = item->AddComponent<VRButton>();
    templ->m_RadialTimer = timer;
    templ->m_InteractiveItem = target;
    templ->callbackOnSelectComplete = [this](SceneObject*) { ++calls; };
    templ->callbackHandleOver = [this](SceneObject*) { order.push_back("template-over"); };
    SceneObject* copy = S().Instantiate(*item, glm::vec3(0, 0, 5), glm::quat(1, 0, 0, 0));
    auto* button = copy->GetComponent<VRButton>();
    EXPECT_FALSE(button->callbackOnSelectComplete);
    EXPECT_FALSE(button->callbackHandleOver);
    LookAt(0.0f);
    RunFrames(kFillFrames + 2);
    // The ring did fill in these frames, so the zero shows that the template's callback was not
    // reached, not that no selection took place.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(button->m_GazeOver);  // selected without a callback: the ring stays until the gaze leaves
    button->callbackOnSelectComplete = [this](SceneObject*) { ++callsA; };
    // The button has already selected under this gaze. The new callback gets its chance only after
    // the gaze leaves and a fresh gaze-over starts the ring again.
    LookAt(90.0f);
    RunFrames(2);
    LookAt(0.0f);
    RunFrames(kFillFrames + 2);
    EXPECT_EQ(callsA, 1);
    EXPECT_EQ(calls, 0);
}

struct TapCase {
    const char* name;
    bool vrMode;
    bool releasedOnButton;
    int expectedCalls;
};

class GazeButtonTapTest : public GazeButtonTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(GazeButtonTapTest, TapFiresOnlyInHandHeldModesAndOnlyWhenReleasedOnTheButton) {
    const TapCase& c = GetParam();
    // isVRMode returns a reference, so this sets the application-wide mode. It is set before the
    // button is made and before any frame runs.
    AppObject::isVRMode() = c.vrMode;
    raycaster->SetEnabled(false);  // finger-drag mode: taps only
    AddButton("A", 0.0f, &calls);
    LookAt(0.0f);
    RunFrames(1);
    // The camera looks straight at the button, so the ray through the middle of the screen hits
    // it, while one through the point (5, 5) near a corner misses.
    const glm::vec2 centre(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
    const glm::vec2 release = c.releasedOnButton ? centre : glm::vec2(5.0f, 5.0f);
    E().GetInput().SetTouches({Touch{0, centre, {0, 0}, TouchPhase::Began}});
    RunFrames(1);
    // Press and release go into separate frames, so that the button can see the press before the
    // release that decides the tap.
    E().GetInput().SetTouches({Touch{0, release, release - centre, TouchPhase::Ended}});
    RunFrames(1);
    E().GetInput().SetTouches({});
    RunFrames(2);
    EXPECT_EQ(calls, c.expectedCalls);
    EXPECT_FALSE(timer->IsVisible()) << "a tap never touches the ring";
}

// The stereo case is released on the button and still expects no call, so only the mode can be
// what blocks it.
INSTANTIATE_TEST_SUITE_P(Cases, GazeButtonTapTest,
                         ::testing::Values(TapCase{"HandHeld", false, true, 1}, TapCase{"Stereo", true, true, 0},
                                           TapCase{"ReleasedElsewhere", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GazeButtonTest, GazedButtonShowsItsStartColourAtHalfAlphaOnItsOwnMaterial) {
    auto shared = Material::Create("Unlit/Color");
    shared->SetColor("_Color", Color(0.2f, 0.4f, 0.6f, 1.0f));
    VRButton* a = AddButton("A", 0.0f, &calls);
    VRButton* b = AddButton("B", 90.0f, &calls);
    // Both renderers start from one material. A tint written to that material instead of to the
    // object's own would show on B and in the shared colour as well.
    for (VRButton* button : {a, b}) button->GetSceneObject()->AddComponent<MeshRenderer>(nullptr, shared);
    // B is gazed first, so its later full alpha also proves that the tint is taken back when the
    // gaze moves on.
    LookAt(90.0f);
    RunFrames(2);
    LookAt(0.0f);
    RunFrames(3);
    auto colourOf = [](VRButton* button) {
        return button->GetSceneObject()->GetComponent<Renderer>()->GetMaterial()->GetColor("_Color");
    };
    // Only alpha changes, from 1.0 to 0.5; red, green and blue stay as they were.
    EXPECT_EQ(colourOf(a), Color(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_EQ(colourOf(b), Color(0.2f, 0.4f, 0.6f, 1.0f)) << "the tint stays on the gazed object";
    EXPECT_EQ(shared->GetColor("_Color"), Color(0.2f, 0.4f, 0.6f, 1.0f));
    LookAt(180.0f);
    RunFrames(3);
    EXPECT_EQ(colourOf(a), Color(0.2f, 0.4f, 0.6f, 1.0f));
}

TEST_F(GazeButtonTest, AButtonDisabledInViewDropsTheGazeTint) {
    auto material = Material::Create("Unlit/Color");
    material->SetColor("_Color", Color(0.2f, 0.4f, 0.6f, 1.0f));
    VRButton* a = AddButton("A", 0.0f, &calls);
    auto* renderer = a->GetSceneObject()->AddComponent<MeshRenderer>(nullptr, material);
    LookAt(0.0f);
    RunFrames(3);
    ASSERT_EQ(renderer->GetMaterial()->GetColor("_Color").a, 0.5f);
    a->SetEnabled(false);  // still drawn, no longer a button
    // The camera has not moved, so the colour must come back because of the disabling and not
    // because the gaze left.
    RunFrames(3);
    EXPECT_EQ(renderer->GetMaterial()->GetColor("_Color"), Color(0.2f, 0.4f, 0.6f, 1.0f));
}

TEST_F(GazeButtonTest, MaterialWithoutColourKeepsItsLookAndStillSelects) {
    auto textured = Material::Create("Unlit/Texture");
    VRButton* a = AddButton("A", 0.0f, &calls);
    a->GetSceneObject()->AddComponent<MeshRenderer>(nullptr, textured);
    LookAt(0.0f);
    RunFrames(kFillFrames + 2);
    EXPECT_EQ(calls, 1);
    // Reads the shared material, where no half-alpha colour may have been written; the selection
    // above shows that the missing tint does not stop the button.
    EXPECT_EQ(a->GetSceneObject()->GetComponent<Renderer>()->GetSharedMaterial()->GetColor("_Color"), Color(1.0f));
}

}  // namespace
}  // namespace vr360
