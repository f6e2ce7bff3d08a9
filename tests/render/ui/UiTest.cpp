// The 2D canvas: rectangles from anchors, hit testing through touches and the mouse, buttons,
// toggles and their groups, and filled images.

#include "engine/render/Screen.h"
#include "engine/ui/Ui.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

// Builds small canvases in pixel units and checks them through computed rectangles, simulated
// touches and mouse input, and captured pixels. The base fixture makes a canvas for each test, and
// its helpers hang image panels and buttons on it at bottom-left coordinates. The toggle fixture
// builds on that with two grouped toggles whose notifications go into one shared list. Input tests
// set or tap a position, let frames run, then read a click counter or that list, while drawing
// tests capture a frame and sample single pixels.
class UiTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        mCanvas = S().CreateObject("Canvas");
        mCanvas->AddComponent<Canvas>();
    }
    // A rectangle of `size` pixels whose bottom-left corner is at `at` (the canvas is in pixels).
    SceneObject* Panel(const std::string& name, glm::vec2 at, glm::vec2 size, SceneObject* parent = nullptr) {
        SceneObject* o = S().CreateObject(name, parent ? parent : mCanvas);
        auto* rt = o->AddComponent<RectTransform>();
        // With both anchors and the pivot at zero, anchoredPosition is the offset from the
        // parent's bottom-left corner and sizeDelta is the full size, so tests can give plain
        // pixel rectangles.
        rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
        rt->pivot = glm::vec2(0.0f);
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        o->AddComponent<Image>();
        return o;
    }
    // The listener keeps the pointer, so the counter must outlive every click the button can
    // receive; the tests pass a local that lives as long as the test body.
    Button* MakeButton(const std::string& name, glm::vec2 at, glm::vec2 size, int* clicks) {
        auto* button = Panel(name, at, size)->AddComponent<Button>();
        button->onClick.AddListener(*button, [clicks] { ++*clicks; });
        return button;
    }
    // Default parent of each Panel; set in SetUp, so a derived fixture has to run UiTest::SetUp
    // before using it.
    SceneObject* mCanvas = nullptr;
};

TEST_F(UiTest, RectanglesFollowAnchorsPivotAndScale) {
    struct Case {
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    };
    // The screen is 320 × 240.
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {110, 95, 100, 50}},
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 320, 240}},
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 300, 200}},
        {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 30}, {60, 20}, {250, 140, 60, 20}},
        {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {0, 210, 320, 30}},
    };
    SceneObject* o = S().CreateObject("R", mCanvas);
    auto* rt = o->AddComponent<RectTransform>();
    // One RectTransform serves all cases and no frame runs in between, so GetScreenRect has to
    // reflect field changes at once.
    for (const Case& c : cases) {
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        const Rect r = *rt->GetScreenRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
        EXPECT_NEAR(r.height, c.expected.height, 1e-3f);
    }
    // A child of a scaled parent shrinks about the parent's pivot.
    rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0.5f);
    rt->anchoredPosition = glm::vec2(0.0f);
    rt->sizeDelta = {100, 100};
    o->GetTransform().SetLocalScale(glm::vec3(0.5f));
    SceneObject* child = S().CreateObject("C", o);
    child->AddComponent<RectTransform>()->StretchToParent();
    const Rect r = *child->GetComponent<RectTransform>()->GetScreenRect();
    // The parent covers x 110 to 210; halved about its centre at 160 it covers 135 to 185, and the
    // stretched child takes the same span.
    EXPECT_NEAR(r.x, 135.0f, 1e-3f);
    EXPECT_NEAR(r.width, 50.0f, 1e-3f);
}

TEST_F(UiTest, CanvasReferenceResolutionScalesDesignUnits) {
    auto* canvas = mCanvas->GetComponent<Canvas>();
    canvas->referenceResolution = {1920, 1080};
    // A match of 1 scales by height alone: 540 / 1080 = 0.5. The canvas rectangle stays in design
    // units, so its height is still 1080.
    canvas->matchWidthOrHeight = 1.0f;
    Screen::OverrideSize(glm::ivec2(960, 540));
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 0.5f);
    EXPECT_FLOAT_EQ(canvas->GetRect().height, 1080.0f);
    SceneObject* o = S().CreateObject("R", mCanvas);
    auto* rt = o->AddComponent<RectTransform>();
    rt->sizeDelta = {200, 100};
    const Rect r = *rt->GetScreenRect();
    EXPECT_FLOAT_EQ(r.width, 100.0f);
    // The new rectangle sits centred by default: 200 units become 100 pixels about the middle of
    // 960, so it starts at 480 - 50 = 430.
    EXPECT_FLOAT_EQ(r.x, 430.0f);
}

TEST_F(UiTest, TouchClicksTheTopmostTargetOnly) {
    int clicks = 0;
    // The button spans x 50 to 150 and the cover 100 to 200, so x = 75 hits the button alone and x
    // = 125 hits both.
    MakeButton("Button", {50, 50}, {100, 60}, &clicks);
    SceneObject* cover = Panel("Cover", {100, 50}, {100, 60});  // later sibling: on top
    RunFrames(1);

    TapAt({75, 80});  // the uncovered part
    EXPECT_EQ(clicks, 1);
    TapAt({125, 80});  // the covered part reaches the cover, which is no button
    EXPECT_EQ(clicks, 1);
    // With raycastTarget off the cover is still drawn but lets the touch through to the button
    // below.
    cover->GetComponent<Image>()->raycastTarget = false;
    TapAt({125, 80});
    EXPECT_EQ(clicks, 2);
    TapAt({10, 10});  // outside
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, ClickNeedsPressAndReleaseOnAPressableButton) {
    int clicks = 0;
    Button* button = MakeButton("Button", {50, 50}, {100, 60}, &clicks);
    RunFrames(1);

    // Pressed on the button, let go elsewhere: no click.
    E().GetInput().SetTouches({Touch{0, {60, 60}, {0, 0}, TouchPhase::Began}});
    RunFrames(1);
    E().GetInput().SetTouches({Touch{0, {300, 200}, {240, 140}, TouchPhase::Ended}});
    RunFrames(1);
    E().GetInput().SetTouches({});
    RunFrames(1);
    EXPECT_EQ(clicks, 0);

    button->SetInteractable(false);
    // Click returns true even for a button that is not interactable, so the counter, not the
    // return value, tells whether the listener ran.
    EXPECT_TRUE(Click("Button"));
    EXPECT_EQ(clicks, 0);
    button->SetInteractable(true);
    EXPECT_TRUE(Click("Button"));
    EXPECT_EQ(clicks, 1);

    // The mouse alone clicks too.
    E().GetInput().SetMousePosition({70, 70});
    // Press and release each get a frame of their own, so the button sees both.
    E().GetInput().SetMouseButton(MouseButton::Left, true);
    RunFrames(1);
    E().GetInput().SetMouseButton(MouseButton::Left, false);
    RunFrames(1);
    EXPECT_EQ(clicks, 2);

    // An inactive button is not there to be hit.
    button->GetSceneObject()->SetActive(false);
    TapAt({70, 70});
    EXPECT_EQ(clicks, 2);
}

class ToggleGroupTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        mGroup = mCanvas->AddComponent<ToggleGroup>();
        mOn = Panel("OnTgl", {10, 10}, {100, 50})->AddComponent<Toggle>();
        mOff = Panel("OffTgl", {150, 10}, {100, 50})->AddComponent<Toggle>();
        mOn->SetGroup(mGroup);
        mOff->SetGroup(mGroup);
        // Switched on before the listeners are added, so this first change leaves no entry in
        // mEvents.
        mOn->SetIsOn(true);
        mOn->onValueChanged.AddListener(*mOn, [this](bool v) { mEvents.push_back(std::string("on:") + (v ? "1" : "0")); });
        mOff->onValueChanged.AddListener(*mOff, [this](bool v) { mEvents.push_back(std::string("off:") + (v ? "1" : "0")); });
        RunFrames(1);
    }
    ToggleGroup* mGroup = nullptr;
    Toggle* mOn = nullptr;
    Toggle* mOff = nullptr;
    // Both toggles write here, which makes the order of notifications between them visible.
    std::vector<std::string> mEvents;
};

TEST_F(ToggleGroupTest, SwitchingReportsTheToggleGoingOffFirst) {
    ASSERT_TRUE(Click("OffTgl"));
    EXPECT_EQ(mEvents, (std::vector<std::string>{"on:0", "off:1"}));
    EXPECT_FALSE(mOn->GetIsOn());
    EXPECT_TRUE(mOff->GetIsOn());
}

TEST_F(ToggleGroupTest, TheOnlyToggleOnCannotBeSwitchedOff) {
    ASSERT_TRUE(Click("OnTgl"));
    EXPECT_TRUE(mOn->GetIsOn());
    // Clicking the toggle that is already on reports "on:1" again although its value does not
    // change.
    EXPECT_EQ(mEvents, (std::vector<std::string>{"on:1"}));
    mEvents.clear();
    mOn->SetIsOn(false);
    EXPECT_TRUE(mOn->GetIsOn());
    EXPECT_FALSE(mOff->GetIsOn());

    // The same call that was refused above now succeeds, leaving the group with no toggle on.
    mGroup->allowSwitchOff = true;
    mEvents.clear();
    mOn->SetIsOn(false);
    EXPECT_FALSE(mOn->GetIsOn());
    EXPECT_EQ(mEvents, (std::vector<std::string>{"on:0"}));
}

TEST_F(ToggleGroupTest, SettingWithoutNotifyKeepsTheGroupRuleQuietly) {
    mOff->SetIsOnWithoutNotify(true);
    // Neither toggle reports, not even mOn, which the group switches off as a side effect.
    EXPECT_TRUE(mEvents.empty());
    EXPECT_FALSE(mOn->GetIsOn());
    EXPECT_TRUE(mOff->GetIsOn());
}

TEST_F(ToggleGroupTest, CheckGraphicShowsOnlyWhileOn) {
    // A red check mark on the "on" toggle, over a dark background.
    mOn->GetSceneObject()->GetComponent<Image>()->color = {0, 0, 0, 1};
    SceneObject* check = Panel("Check", {0, 0}, {100, 50}, mOn->GetSceneObject());
    check->GetComponent<Image>()->color = {1, 0, 0, 1};
    check->GetComponent<Image>()->raycastTarget = false;
    mOn->graphic = check->GetComponent<Image>();
    // The toggle covers (10, 10) to (110, 60), so its centre is (60, 35) from the bottom; image
    // rows count from the top, hence 240 - 35.
    EXPECT_GT(PixelAt(Capture(), 60, 240 - 35).r, 200);
    // Turning the other toggle on switches mOn off through the group, which hides the mark and
    // leaves the black panel at that pixel.
    mOff->SetIsOn(true);
    EXPECT_LT(PixelAt(Capture(), 60, 240 - 35).r, 50);
}

TEST_F(UiTest, FilledImageDrawsItsFractionWithItsAlpha) {
    SceneObject* bar = Panel("Bar", {0, 0}, {320, 240});
    auto* image = bar->GetComponent<Image>();
    image->color = {1, 0, 0, 0.5f};
    image->type = ImageType::Filled;
    image->fillMethod = FillMethod::Horizontal;
    // Half of 320 pixels is filled, x 0 to 160, so the sample at 80 is inside and the one at 240
    // outside.
    image->fillAmount = 0.5f;
    const PixelImage frame = Capture();
    EXPECT_NEAR(PixelAt(frame, 80, 120).r, 128, 3);  // half-transparent red over black
    EXPECT_EQ(PixelAt(frame, 240, 120).r, 0);

    image->fillMethod = FillMethod::Radial360;
    image->fillAmount = 0.25f;  // clockwise from the top: the upper right quarter
    image->color.a = 1.0f;
    const PixelImage radial = Capture();
    EXPECT_GT(PixelAt(radial, 240, 60).r, 200);
    // The upper left would be filled if the sweep ran anticlockwise, and the lower right if it
    // went past a quarter turn.
    EXPECT_EQ(PixelAt(radial, 80, 60).r, 0);
    EXPECT_EQ(PixelAt(radial, 240, 180).r, 0);
}

}  // namespace
}  // namespace vr360::test
