// The channel list against the real vr360-server: paging, the empty and failed lists with the
// reload alert, the network alert, the settings store, the way to the content list and back,
// and replies that come after the scene was left.

#include <filesystem>

#include "catalogue/LayoutConstants.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/storage/Settings.h"
#include "scenes/ListSceneBuilders.h"
#include "ListSceneTestSupport.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ListSceneTest;

// Drives the channel list scene through taps, key holds and direct handler calls, then reads back
// its texts, visible objects, cards and the AppObject state that outlives a scene. A test first
// settles what the list request will meet, with Serve, SetSettings or a held reply, and sets any
// stored page or mode, because opening the scene reads them. OpenList serves the tests that look
// at a finished list, while LoadAndRun followed by WaitLoaded serves those that look at the scene
// before the reply. PagingCase is one row of the paging table: record count and stored page go in,
// page label, arrows and card count are expected out.
struct PagingCase {
    const char* name;
    int records;
    // One-based, and allowed to lie past the last page: the scene opens on it as it stands and
    // does not clamp it.
    int storedPage;
    const char* pageText;
    bool previousShown;
    bool nextShown;
    // Cards on the opened page alone: 4 on a full page, the remainder on the last one, 0 past the
    // end.
    std::size_t cards;
};
// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of the bytes of the struct.
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class ChannelPagingTest : public ListSceneTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ChannelPagingTest, OpensOnTheStoredPageWithItsArrowsAndCards) {
    const PagingCase& c = GetParam();
    Serve(Channels(c.records));
    // Must be set before the scene opens, since the scene takes its first page from this value.
    AppObject::channelCurrentPageNo() = c.storedPage;
    OpenList(Constants::SCENE_NAME_CHANNEL);
    EXPECT_EQ(Text("PageText"), c.pageText);
    EXPECT_EQ(Shown("PreviousBtn"), c.previousShown);
    EXPECT_EQ(Shown("NextBtn"), c.nextShown);
    EXPECT_EQ(CardCount(), c.cards);
    // These three hold for every row, even the one with no cards: a page past the end of a list
    // that has records is not an empty list, so paging stays and no reload alert comes up.
    EXPECT_TRUE(Shown("ListReloadBtn"));
    EXPECT_TRUE(Shown("PagingObj"));
    EXPECT_FALSE(Shown("AlertObject/ReloadAlert"));
}

// A page holds 4 cards, so the page count is the record count divided by 4, rounded up: 4 gives 1,
// 5 gives 2, 9 gives 3. With 5 records page 2 skips 4 and shows 1. Stored page 3 skips 8 of 5 and
// shows none, yet keeps the previous arrow as the way out.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelPagingTest,
                         ::testing::Values(PagingCase{"Four", 4, 1, "1 / 1", false, false, 4},
                                           PagingCase{"FiveFirst", 5, 1, "1 / 2", false, true, 4},
                                           PagingCase{"FiveSecond", 5, 2, "2 / 2", true, false, 1},
                                           PagingCase{"Nine", 9, 1, "1 / 3", false, true, 4},
                                           PagingCase{"StoredPastTheEnd", 5, 3, "3 / 2", true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nine records fill pages of 4, 4 and 1, so the walk passes a middle page with both neighbours and
// ends on a page with a single card. The label and the stored page number have to move together,
// because the stored one is what a later opening uses.
TEST_F(ListSceneTest, NineChannelsPageForwardToTheOneCardLayoutAndBackWithoutWrapping) {
    Serve(Channels(9));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    ASSERT_TRUE(Tap("NextBtn"));
    EXPECT_EQ(Text("PageText"), "2 / 3");
    EXPECT_EQ(AppObject::channelCurrentPageNo(), 2);
    ASSERT_TRUE(Tap("NextBtn"));
    EXPECT_EQ(Text("PageText"), "3 / 3");
    EXPECT_FALSE(Shown("NextBtn"));
    ASSERT_EQ(CardCount(), 1u);
    SceneObject* card = S().Find("ItemObj/ListItem");
    ASSERT_NE(card, nullptr);
    // A lone card has its own layout, straight ahead at x 0, rather than the first place of the
    // four-card arc.
    EXPECT_EQ(card->GetTransform().GetPosition(), glm::vec3(0.0f, 0.0f, 6.0f));
    EXPECT_EQ(Text("ListItem/ListItemBackgroundGradation/Title"), "Channel 9");
    // The script's operation itself stops at the last page.
    Script()->NextBtn_Click(nullptr);
    // The direct call skips the hidden button, so the handler's own limit is what is tested. One
    // frame lets any page change it made reach the scene before the label is read.
    RunFrames(1);
    EXPECT_EQ(Text("PageText"), "3 / 3");
    ASSERT_TRUE(Tap("PreviousBtn"));
    ASSERT_TRUE(Tap("PreviousBtn"));
    EXPECT_EQ(Text("PageText"), "1 / 3");
    EXPECT_FALSE(Shown("PreviousBtn"));
    EXPECT_EQ(AppObject::channelCurrentPageNo(), 1);
    // The same check at the lower end: on page 1 the handler must neither go to page 0 nor wrap
    // round to page 3.
    Script()->PrevBtn_Click(nullptr);
    RunFrames(1);
    EXPECT_EQ(Text("PageText"), "1 / 3");
    EXPECT_EQ(Text("ListItem[0]/ListItemBackgroundGradation/Title"), "Channel 1");
}

// Six records make page one full, which selects the four-place table. The tag search has to return
// the cards in list order, as card i is compared with row i.
TEST_F(ListSceneTest, FirstPageCardsStandOnTheFourCardArc) {
    Serve(Channels(6));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    std::vector<SceneObject*> cards = S().FindObjectsWithTag("ListItem");
    ASSERT_EQ(cards.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const float* row = LayoutConstants::LIST_ITEM_POSITION4[i];
        EXPECT_EQ(cards[i]->GetTransform().GetPosition(), glm::vec3(row[0], row[1], row[2])) << i;
        EXPECT_EQ(cards[i]->GetName(), "ListItem");
        EXPECT_EQ(cards[i]->GetParent()->GetName(), "ItemObj");
    }
}

// The previous button subtracts one page, so stored page 3 of 2 lands on page 2. That page skips 4
// of the 5 records and shows Channel 5, and the label is in range again.
TEST_F(ListSceneTest, StoredPagePastTheEndStepsBackToTheLastPage) {
    Serve(Channels(5));
    AppObject::channelCurrentPageNo() = 3;
    OpenList(Constants::SCENE_NAME_CHANNEL);
    ASSERT_EQ(CardCount(), 0u);
    ASSERT_TRUE(Tap("PreviousBtn"));
    EXPECT_EQ(Text("PageText"), "2 / 2");
    EXPECT_EQ(CardCount(), 1u);
    EXPECT_EQ(Text("ListItem/ListItemBackgroundGradation/Title"), "Channel 5");
}

TEST_F(ListSceneTest, AnEmptyListShowsTheReloadAlertAndItsReloadLoadsTheNewList) {
    Serve(Channels(0));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    EXPECT_TRUE(Shown("AlertObject/ReloadAlert"));
    // With no records the list's own reload button gives way to the one inside the alert, so a
    // single reload control is on view.
    EXPECT_FALSE(Shown("ListReloadBtn"));
    EXPECT_FALSE(Shown("PagingObj"));
    EXPECT_EQ(CardCount(), 0u);
    // The new data must be in place before the tap, because the tap sends the request at once.
    Serve(Channels(2));
    ASSERT_TRUE(Tap("AlertObject/ReloadAlert/ReloadButton"));
    ASSERT_TRUE(WaitLoaded());
    EXPECT_FALSE(Shown("AlertObject/ReloadAlert"));
    EXPECT_EQ(CardCount(), 2u);
    EXPECT_EQ(Text("PageText"), "1 / 1");
    EXPECT_TRUE(Shown("ListReloadBtn"));
}

// The closed port refuses the connection, so the request fails without any HTTP reply. That must
// end in the same alert as an empty list, with the loading alert gone.
TEST_F(ListSceneTest, AFailedRequestShowsTheReloadAlert) {
    CatalogueManager::SetSettings(BackendConfig{"http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/", "Key"});
    OpenList(Constants::SCENE_NAME_CHANNEL);
    EXPECT_TRUE(Shown("AlertObject/ReloadAlert"));
    EXPECT_FALSE(Shown("PagingObj"));
    EXPECT_FALSE(Shown("LoadingAlert"));
    // Two failures in a row: each reload that fails adds its own alert; one press closes one.
    Script()->ShowReloadAlert();
    RunFrames(1);
    ASSERT_TRUE(Tap("AlertObject/ReloadAlert/ReloadButton"));
    ASSERT_TRUE(WaitLoaded());
    std::size_t alerts = 0;
    // Counts by name over all objects, since a lookup by path would yield just one of several
    // alerts with the same name. The sum is 1 from opening, plus 1 added by hand, minus 1 pressed,
    // plus 1 from the failed reload, which makes 2.
    S().ForEachObject([&](SceneObject& o) { alerts += o.GetName() == "ReloadAlert" ? 1 : 0; });
    EXPECT_EQ(alerts, 2u) << "one closed by the press, one added by the failed reload";
}

TEST_F(ListSceneTest, TheLoadingAlertShowsUntilTheListIsIn) {
    Serve(Channels(3));
    // LoadAndRun returns without waiting for the list, which leaves the loading state to be looked
    // at; WaitLoaded then closes the gap.
    LoadAndRun(Constants::SCENE_NAME_CHANNEL);
    EXPECT_TRUE(Shown("AlertObject/LoadingAlert"));
    EXPECT_FALSE(Shown("ListReloadBtn"));
    EXPECT_FALSE(Shown("NextBtn"));
    ASSERT_TRUE(WaitLoaded());
    RunFrames(1);
    EXPECT_FALSE(Shown("AlertObject/LoadingAlert"));
    EXPECT_EQ(CardCount(), 3u);
}

TEST_F(ListSceneTest, WithoutNetworkATappedChannelShowsTheNetworkAlertAndStays) {
    Serve(Channels(2));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    // Switched off after the list is in, so the cards exist and the tap is the first thing to meet
    // the missing network.
    SetNetwork(false);
    ASSERT_TRUE(Tap("ListItem[1]/ListItemBackgroundGradation/Thumbnail"));
    EXPECT_TRUE(Shown("AlertObject/NetworkAlert"));
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CHANNEL);
    // The network is checked before the channel is recorded; a selection left behind here would
    // outlast the refused tap.
    EXPECT_EQ(AppObject::selectedChannelDto(), nullptr);
    // The reload button without network: the alert again, the page stays.
    ASSERT_TRUE(Tap("AlertObject/NetworkAlert/CloseButton"));
    RunFrames(1);
    EXPECT_FALSE(Shown("AlertObject/NetworkAlert"));
    ASSERT_TRUE(Tap("ListReloadBtn"));
    EXPECT_TRUE(Shown("AlertObject/NetworkAlert"));
    // The cards survive because the reload checks the network before it clears the page.
    EXPECT_EQ(CardCount(), 2u);
}

// Page 2 of six channels holds 5 and 6, so index 1 must select id 6; a card index used without the
// page offset would select 2. Opening the channel list again must then show page 2, as going into
// a channel and back does not reset it.
TEST_F(ListSceneTest, ATappedChannelOpensItsContentListAndTheWayBackKeepsThePage) {
    Serve(Channels(6));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    ASSERT_TRUE(Tap("NextBtn"));
    ASSERT_TRUE(Tap("ListItem[1]/ListItemBackgroundGradation/Thumbnail"));
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    ASSERT_NE(AppObject::selectedChannelDto(), nullptr);
    EXPECT_EQ(AppObject::selectedChannelDto()->ChannelID(), "6");
    ASSERT_TRUE(WaitLoaded());
    ASSERT_TRUE(Tap("PreviousSceneBtn"));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    EXPECT_EQ(Text("PageText"), "2 / 2");
}

// The settings are read back while the request may still be running, which shows that saving
// belongs to opening the scene and does not wait for the list.
TEST_F(ListSceneTest, OpeningWritesTheFourModeKeysAndSavesThemEvenWhenTheRequestFails) {
    CatalogueManager::SetSettings(BackendConfig{"http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/", "Key"});
    AppObject::isGoggles() = true;
    AppObject::isGyroFlg() = false;
    AppObject::isVRMode() = false;
    LoadAndRun(Constants::SCENE_NAME_CHANNEL);
    // A second Settings object loads the file from disk, so values held just in the engine's
    // memory would not pass. The default of -1 tells a missing key from a stored 0.
    Settings stored(E().GetSettings().GetFile());
    ASSERT_TRUE(stored.Load()) << "nothing saved to " << E().GetSettings().GetFile();
    EXPECT_EQ(stored.GetInt(Constants::IS_START, -1), 1);
    EXPECT_EQ(stored.GetInt(Constants::GOGGLES_MODE, -1), 1);
    EXPECT_EQ(stored.GetInt(Constants::GYRO_MODE, -1), 0);
    EXPECT_EQ(stored.GetInt(Constants::VR_MODE, -1), 0);
    ASSERT_TRUE(WaitLoaded());
}

// Opening the channel list is the moment the modes are stored. The later change to false lives in
// AppObject alone, so after a restart the menu must bring back the stored true.
TEST_F(ListSceneTest, AModeChangedInTheMenuButNeverTakenIntoTheChannelListIsNotKept) {
    Serve(Channels(1));
    AppObject::isGyroFlg() = true;
    OpenList(Constants::SCENE_NAME_CHANNEL);
    LoadAndRun(Constants::SCENE_NAME_MENU);
    AppObject::isGyroFlg() = false;  // changed in the menu, then the app ends
    StopEngine();
    StartEngine();
    // StartEngine begins with a fresh scene registry, so the scenes have to be registered again
    // before one can be loaded.
    RegisterAllScenes(E().Scenes());
    LoadAndRun(Constants::SCENE_NAME_MENU);
    EXPECT_TRUE(AppObject::isGyroFlg()) << "the next start restores the mode stored by the channel list";
}

// Leaving by the key keeps page 2, unlike the back button, which resets to page 1.
TEST_F(ListSceneTest, TheBackKeyHeldLeavesForTheMenuOnceAndKeepsThePage) {
    Serve(Channels(6));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    ASSERT_TRUE(Tap("NextBtn"));
    HoldBackKey(6);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
    EXPECT_EQ(AppObject::channelCurrentPageNo(), 2);
    // More frames after the change of scene give a key still taken as pressed the chance to act on
    // the menu too.
    RunFrames(30);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU) << "the held key acted again in the menu";
}

TEST_F(ListSceneTest, TheBackButtonLeavesForTheMenuOnPageOne) {
    Serve(Channels(6));
    OpenList(Constants::SCENE_NAME_CHANNEL);
    ASSERT_TRUE(Tap("NextBtn"));
    ASSERT_TRUE(Tap("BackBtn"));
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
    // From page 2, so the reset to 1 can be seen.
    EXPECT_EQ(AppObject::channelCurrentPageNo(), 1);
    EXPECT_EQ(AppObject::selectedChannelDto(), nullptr);
}

// Late replies, each held by a loopback server until the list has moved on: a good list (no
// card may come of it) and a failure status (its handler would log it: none may run).
const char* const kLateReplies[] = {R"({"status":"OK","channels":[{"channel_id":"1","title":"Late"}]})",
                                    R"({"status":"NG","channels":[]})"};

// A reply that arrives after its scene was left changes nothing.
TEST_F(ListSceneTest, AReplyAfterTheSceneWasLeftChangesNothing) {
    for (const char* late : kLateReplies) {
        SCOPED_TRACE(late);
        // A new server for each reply, so a request held in one round cannot be answered in the
        // next.
        test::FixedReplyServer slow;
        slow.SetReply(200, late);
        OpenWithTheReplyHeld(slow, Constants::SCENE_NAME_CHANNEL);
        LoadAndRun(Constants::SCENE_NAME_MENU);
        // The order matters: the request is held, the scene is left, and just then the reply is
        // let go, so it arrives with its list already gone.
        ReleaseLate(slow);
        EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
        EXPECT_EQ(CardCount(), 0u);
        EXPECT_FALSE(Shown("AlertObject/ReloadAlert"));
        EXPECT_FALSE(Log::Contains("completeGetChannelList")) << "the reply was handled after the scene was left";
    }
}

TEST_F(ListSceneTest, AReplyOfAnOlderRequestAfterAReloadChangesNothing) {
    for (const char* late : kLateReplies) {
        SCOPED_TRACE(late);
        test::FixedReplyServer slow;
        slow.SetReply(200, late);
        OpenWithTheReplyHeld(slow, Constants::SCENE_NAME_CHANNEL);
        // The reload's request goes to the real server; the first one is still held.
        Serve(Channels(2));
        // The handler is called directly because the reload button is hidden while a list is
        // loading, and the first request is still open here.
        Script()->ListReloadkBtn_Click(nullptr);
        ASSERT_TRUE(WaitLoaded());
        EXPECT_EQ(CardCount(), 2u);
        ReleaseLate(slow);
        // The late good list would bring a card titled "Late" and the failure status a reload
        // alert, so count, title and alert together cover both replies.
        EXPECT_EQ(CardCount(), 2u);
        EXPECT_EQ(Text("ListItem[0]/ListItemBackgroundGradation/Title"), "Channel 1");
        EXPECT_FALSE(Shown("AlertObject/ReloadAlert"));
        EXPECT_FALSE(Log::Contains("completeGetChannelList")) << "the older reply was handled after the reload";
    }
}

}  // namespace
}  // namespace vr360
