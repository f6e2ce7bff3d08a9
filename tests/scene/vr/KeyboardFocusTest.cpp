// The keyboard focus over the menu scenes, driven as a person drives it: Tab, Shift+Tab and
// Enter held for several frames, the focus order of each page with its wrap, Enter pressing
// what has the focus, an alert taking the focus and handing it back, a focused button that
// becomes disabled, and a mouse press that hides the focus.

#include <string>
#include <vector>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/storage/Settings.h"
#include "scene/menus/MenuTestSupport.h"
#include "vr/KeyboardFocus.h"

namespace vr360 {
namespace {

class KeyboardFocusTest : public test::MenuSceneTest {
protected:
    KeyboardFocus* Focus() { return S().FindComponent<KeyboardFocus>(); }
    // The focused button's name, "" while none has the focus.
    std::string Focused() {
        SceneObject* focused = Focus() ? Focus()->Focused() : nullptr;
        return focused ? focused->GetName() : std::string();
    }
    // A press as a person makes it: down for `frames` frames, then up.
    void Hold(std::initializer_list<Key> keys, int frames = 5) {
        for (Key key : keys) E().GetInput().SetKey(key, true);
        RunFrames(frames);
        for (Key key : keys) E().GetInput().SetKey(key, false);
        RunFrames(2);
    }
    void Tab() { Hold({Key::Tab}); }
    void ShiftTab() { Hold({Key::Shift, Key::Tab}); }
    void Enter() { Hold({Key::Enter}); }
    // The frame drawn on the focused button, none when nothing shows one.
    SceneObject* Frame() { return S().Find(KeyboardFocus::kFrameName); }
    int FrameCount() {
        int count = 0;
        S().ForEachObject([&count](SceneObject& o) { count += o.GetName() == KeyboardFocus::kFrameName ? 1 : 0; });
        return count;
    }
};

TEST_F(KeyboardFocusTest, TabGoesOverEachPageInReadingOrderAndWrapsBothWays) {
    struct Page {
        std::string scene;
        std::vector<std::string> order;
    };
    const std::vector<Page> pages = {
        {Constants::SCENE_NAME_MENU, {"OffVRTgl", "OnVRTgl", "NextBtn", "StartBtn", "HelpButton", "LicenseButton"}},
        {Constants::SCENE_NAME_SELECT_GYRO, {"BackBtn", "OffTgl", "OnTgl", "NextBtn", "HelpButton", "LicenseButton"}},
        // The gaze-time row at the foot comes before Help and Licences beside it.
        {Constants::SCENE_NAME_SELECT_VR,
         {"BackBtn", "OffTgl", "OnTgl", "StartBtn", "DwellDownBtn", "DwellUpBtn", "HelpButton", "LicenseButton"}},
        {Constants::SCENE_NAME_HELP, {"BackBtn"}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.scene);
        Open(page.scene);
        // Nothing shows until the keyboard is used; the first Tab shows the first button.
        EXPECT_EQ(Focused(), "");
        EXPECT_EQ(Frame(), nullptr);
        Tab();
        std::vector<std::string> seen{Focused()};
        for (std::size_t i = 1; i < page.order.size(); ++i) {
            Tab();
            seen.push_back(Focused());
        }
        EXPECT_EQ(seen, page.order);
        Tab();
        EXPECT_EQ(Focused(), page.order.front()) << "Tab past the last wraps to the first";
        ShiftTab();
        EXPECT_EQ(Focused(), page.order.back()) << "Shift+Tab before the first wraps to the last";
        ShiftTab();
        EXPECT_EQ(Focused(), page.order.size() > 1 ? page.order[page.order.size() - 2] : page.order.front());
        // The frame hangs on the focused button, and only there.
        ASSERT_NE(Frame(), nullptr);
        EXPECT_EQ(Frame()->GetParent()->GetName(), Focused());
        EXPECT_EQ(FrameCount(), 1);
        // A mouse press hides it; the next Tab starts again from the first button.
        E().GetInput().SetMouseButton(MouseButton::Left, true);
        RunFrames(1);
        E().GetInput().SetMouseButton(MouseButton::Left, false);
        RunFrames(2);
        EXPECT_EQ(Focused(), "");
        EXPECT_EQ(Frame(), nullptr);
        Tab();
        EXPECT_EQ(Focused(), page.order.front());
        // Hidden again for the next page, which starts without the keyboard.
        E().GetInput().SetMouseButton(MouseButton::Left, true);
        RunFrames(1);
        E().GetInput().SetMouseButton(MouseButton::Left, false);
        RunFrames(1);
    }
}

TEST_F(KeyboardFocusTest, EnterPressesTheFocusedButtonOnceAndTheFocusStartsOnTheNextPagesFirstButton) {
    Open(Constants::SCENE_NAME_MENU);
    Enter();  // shows the focus on the first button and presses nothing
    EXPECT_EQ(Focused(), "OffVRTgl");
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_MENU);
    for (int i = 0; i < 4; ++i) Tab();
    ASSERT_EQ(Focused(), "HelpButton");
    Enter();
    ASSERT_EQ(CurrentScene(), Constants::SCENE_NAME_HELP);
    // The Enter still held as Help opened did not press Help's Back.
    EXPECT_EQ(Focused(), "BackBtn");
    ASSERT_NE(Frame(), nullptr);
    Enter();
    ASSERT_EQ(CurrentScene(), Constants::SCENE_NAME_MENU);
    EXPECT_EQ(Focused(), "OffVRTgl");
    // A toggle: Enter turns it on as a click does.
    ASSERT_TRUE(AppObject::isGoggles());
    Enter();
    EXPECT_FALSE(AppObject::isGoggles());
    EXPECT_EQ(Focused(), "OffVRTgl");
}

TEST_F(KeyboardFocusTest, AnOpenAlertKeepsTheFocusAndHandsItBackWhenItCloses) {
    Open(Constants::SCENE_NAME_MENU);
    Tab();
    ShiftTab();
    ASSERT_EQ(Focused(), "LicenseButton");
    HoldBackKey(6);  // the end alert: quit or stay
    ASSERT_NE(Object("Canvas/EndAlert"), nullptr);
    RunFrames(1);
    // The focus moved into the alert and Tab goes round its two buttons only.
    const std::string first = Focused();
    EXPECT_TRUE(first == "OKButton" || first == "CancelButton") << first;
    Tab();
    const std::string second = Focused();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second == "OKButton" || second == "CancelButton") << second;
    Tab();
    EXPECT_EQ(Focused(), first);
    while (Focused() != "CancelButton") Tab();
    Enter();
    EXPECT_EQ(Object("Canvas/EndAlert"), nullptr);
    EXPECT_FALSE(E().IsQuitRequested());
    EXPECT_EQ(Focused(), "LicenseButton") << "the focus goes back where it was";
}

TEST_F(KeyboardFocusTest, AFocusedButtonThatBecomesDisabledHandsTheFocusToTheNextOne) {
    Open(Constants::SCENE_NAME_SELECT_VR);
    Tab();
    while (Focused() != "DwellUpBtn") Tab();
    // 1.5 s up to the 3 s end in 0.3 s steps: the fifth press disables the button it pressed.
    for (int press = 0; press < 5; ++press) {
        ASSERT_EQ(Focused(), "DwellUpBtn") << press;
        Enter();
    }
    EXPECT_FALSE(Get<Button>("DwellRow/DwellUpBtn")->IsInteractable());
    EXPECT_EQ(E().GetSettings().GetInt(RadialTimer::kDwellSettingKey, 0), 3000);
    EXPECT_EQ(Focused(), "HelpButton");
    EXPECT_EQ(Frame()->GetParent()->GetName(), "HelpButton");
    // Shift+Tab skips the disabled button.
    ShiftTab();
    EXPECT_EQ(Focused(), "DwellDownBtn");
    Enter();
    EXPECT_EQ(E().GetSettings().GetInt(RadialTimer::kDwellSettingKey, 0), 2700);
    // Enabled again, it is in the round again.
    Tab();
    EXPECT_EQ(Focused(), "DwellUpBtn");
}

}  // namespace
}  // namespace vr360
