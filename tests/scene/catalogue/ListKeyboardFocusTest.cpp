// The keyboard focus over the lists' 3D buttons against the real server, keys held as a person
// holds them: the round of a page, the paging arrows (one that disappears under the focus on
// the last page), the network alert taking the focus and giving it back, and Enter on a card
// opening its channel with the focus on the new page's first button.

#include <string>
#include <vector>

#include "ListSceneTestSupport.h"
#include "core/Constants.h"
#include "engine/render/Camera.h"
#include "vr/KeyboardFocus.h"

namespace vr360 {
namespace {

class ListKeyboardFocusTest : public test::ListSceneTest {
protected:
    // The focused button's path below the scene's top objects, "" while none has the focus.
    std::string Focused() {
        auto* focus = S().FindComponent<KeyboardFocus>();
        SceneObject* focused = focus ? focus->Focused() : nullptr;
        return focused ? focused->GetPath() : std::string();
    }
    std::vector<std::string> Round() {
        std::vector<std::string> paths;
        for (SceneObject* o : KeyboardFocus::FocusOrder(S())) paths.push_back(o->GetPath());
        return paths;
    }
    void Hold(std::initializer_list<Key> keys, int frames = 5) {
        for (Key key : keys) E().GetInput().SetKey(key, true);
        RunFrames(frames);
        for (Key key : keys) E().GetInput().SetKey(key, false);
        RunFrames(2);
    }
    void Tab() { Hold({Key::Tab}); }
    void Enter() { Hold({Key::Enter}); }
    void TabTo(const std::string& pathEnd) {
        for (int i = 0; i < 12 && !Focused().ends_with(pathEnd); ++i) Tab();
        ASSERT_TRUE(Focused().ends_with(pathEnd)) << Focused();
    }
    int FrameCount() {
        int count = 0;
        S().ForEachObject([&count](SceneObject& o) { count += o.GetName() == KeyboardFocus::kFrameName ? 1 : 0; });
        return count;
    }
};

TEST_F(ListKeyboardFocusTest, TheRoundOfAPageGoesOverTheControlsTheCardsLeftToRightAndTheArrows) {
    Serve(Channels(9));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    const std::string card = "ItemObj/ListItem/ListItemBackgroundGradation/Thumbnail";
    const std::vector<std::string> firstPage = {"Controller/BackBtn", "Controller/ListReloadBtn", card, card, card,
                                                card, "Controller/PagingObj/NextBtn"};
    EXPECT_EQ(Round(), firstPage);
    // The cards in the round stand left to right on the screen.
    std::vector<SceneObject*> round = KeyboardFocus::FocusOrder(S());
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_LT(Camera::Main()->WorldToScreenPoint(round[i - 1]->GetTransform().GetPosition()).x,
                  Camera::Main()->WorldToScreenPoint(round[i]->GetTransform().GetPosition()).x)
            << i;
    }
    Tab();
    std::vector<std::string> seen{Focused()};
    for (std::size_t i = 1; i < firstPage.size(); ++i) {
        Tab();
        seen.push_back(Focused());
        EXPECT_EQ(FrameCount(), 1);
    }
    EXPECT_EQ(seen, firstPage);
    Tab();
    EXPECT_EQ(Focused(), firstPage.front());
}

TEST_F(ListKeyboardFocusTest, EnterPagesOnAndTheArrowThatGoesOnTheLastPageHandsTheFocusOn) {
    Serve(Channels(9));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    Tab();
    TabTo("NextBtn");
    Enter();
    EXPECT_EQ(Text("PageText"), "2 / 3");
    EXPECT_TRUE(Focused().ends_with("NextBtn")) << "the arrow stays focused while it shows";
    Enter();
    EXPECT_EQ(Text("PageText"), "3 / 3");
    ASSERT_FALSE(Shown("NextBtn"));
    // The next button of the round before it went, wrapped round to the start.
    EXPECT_EQ(Focused(), "Controller/BackBtn");
    EXPECT_EQ(FrameCount(), 1);
    Enter();
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
}

TEST_F(ListKeyboardFocusTest, TheNetworkAlertTakesTheFocusAndGivesItBackToReload) {
    Serve(Channels(3));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    Tab();
    TabTo("ListReloadBtn");
    SetNetwork(false);
    Enter();
    ASSERT_TRUE(Shown("AlertObject/NetworkAlert"));
    RunFrames(1);
    EXPECT_TRUE(Focused().ends_with("NetworkAlert/CloseButton")) << Focused();
    Tab();
    EXPECT_TRUE(Focused().ends_with("NetworkAlert/CloseButton")) << "the alert's one button keeps the focus";
    Enter();
    EXPECT_FALSE(Shown("AlertObject/NetworkAlert"));
    EXPECT_EQ(Focused(), "Controller/ListReloadBtn");
}

TEST_F(ListKeyboardFocusTest, EnterOnACardOpensItsChannelWithTheFocusOnTheFirstButton) {
    nlohmann::json catalogue = Channels(2);
    catalogue["channels"][1]["contents"] = nlohmann::json::array();
    Serve(catalogue);
    OpenList(Constants::SCENE_NAME_CHANNEL);
    Tab();
    TabTo("Thumbnail");
    Tab();  // the second card: "Channel 2"
    Enter();
    ASSERT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(WaitLoaded());
    RunFrames(2);
    ASSERT_NE(AppObject::selectedChannelDto(), nullptr);
    EXPECT_EQ(AppObject::selectedChannelDto()->ChannelID(), std::optional<std::string>("2"));
    ASSERT_FALSE(Round().empty());
    EXPECT_EQ(Focused(), Round().front());
}

}  // namespace
}  // namespace vr360
