// The list scenes ("ChannelList", "ContentList") in a window that is resized while they show,
// 1280×720 → 720×1280 → 2400×1080 → 1080×2340 (a tall phone upright), against the real vr360-server: after each resize the view
// lays itself out for the new shape, with the titles, the controls, the paging arrows and its
// text on the screen and apart, the cards clear of them and every card whole on the screen,
// and the first frame after a resize is already the finished picture (no field of view a frame late).
// The pictures are kept as screenshots (list-resize-*).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/BaseListItem.h"
#include "catalogue/ContentListScene.h"
#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Renderer.h"
#include "engine/storage/Reachability.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "scenes/SceneBuilders.h"
#include "service/CatalogueManager.h"
#include "support/PhotoPackage.h"
#include "support/RenderTestSupport.h"
#include "support/ServerProcess.h"

namespace vr360::test {
namespace {

struct ScreenRect {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool Empty() const { return x1 < x0; }
    bool Inside(float width, float height) const { return !Empty() && x0 >= 0 && y0 >= 0 && x1 <= width && y1 <= height; }
    bool Apart(const ScreenRect& o) const { return x1 <= o.x0 || o.x1 <= x0 || y1 <= o.y0 || o.y1 <= y0; }
};
std::ostream& operator<<(std::ostream& os, const ScreenRect& r) {
    return os << "[" << r.x0 << ".." << r.x1 << " x " << r.y0 << ".." << r.y1 << "]";
}

// What `object` and its children draw, projected through the main camera (pixels, origin at the
// bottom left); empty when nothing of it is in front of the camera.
ScreenRect Projected(SceneObject& object) {
    ScreenRect r;
    const Camera* camera = Camera::Main();
    if (!camera) return r;
    for (Component* component : object.GetComponentsInChildren<Component>()) {
        auto* drawable = dynamic_cast<Drawable*>(component);
        if (!drawable || !component->IsEnabled() || !drawable->GetDrawMesh()) continue;
        // The corners of the mesh's own box, turned with the object (a card on the arc is
        // turned towards the viewer; the box of its world extent would be far too large).
        const Bounds b = drawable->GetDrawMesh()->GetBounds();
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 local{corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y, corner & 4 ? b.max.z : b.min.z};
            const glm::vec3 p = component->GetTransform().TransformPoint(local);
            const glm::vec3 s = camera->WorldToScreenPoint(p);
            if (s.z <= 0) continue;
            r.x0 = std::min(r.x0, s.x);
            r.y0 = std::min(r.y0, s.y);
            r.x1 = std::max(r.x1, s.x);
            r.y1 = std::max(r.y1, s.y);
        }
    }
    return r;
}

// The outline on the screen of a card's plate (its largest quad, the background): four corners.
// A card on the arc is turned towards the viewer, so the outline is no rectangle.
std::vector<glm::vec2> CardOutline(SceneObject& card) {
    std::vector<glm::vec2> best;
    float bestArea = 0;
    const Camera* camera = Camera::Main();
    if (!camera) return best;
    for (Component* component : card.GetComponentsInChildren<Component>()) {
        auto* drawable = dynamic_cast<Drawable*>(component);
        if (!drawable || !component->IsEnabled() || !drawable->GetDrawMesh()) continue;
        const Bounds b = drawable->GetDrawMesh()->GetBounds();
        std::vector<glm::vec2> corners;
        for (const glm::vec2 c : {glm::vec2(b.min.x, b.min.y), glm::vec2(b.max.x, b.min.y), glm::vec2(b.max.x, b.max.y),
                                  glm::vec2(b.min.x, b.max.y)}) {
            const glm::vec3 world = component->GetTransform().TransformPoint({c.x, c.y, 0.5f * (b.min.z + b.max.z)});
            corners.push_back(glm::vec2(camera->WorldToScreenPoint(world)));
        }
        const glm::vec2 d1 = corners[2] - corners[0], d2 = corners[3] - corners[1];
        const float area = 0.5f * std::abs(d1.x * d2.y - d1.y * d2.x);
        if (area > bestArea) {
            bestArea = area;
            best = corners;
        }
    }
    return best;
}

// True when a convex outline and a rectangle do not overlap (an axis separates them).
bool Apart(const std::vector<glm::vec2>& outline, const ScreenRect& r) {
    const std::vector<glm::vec2> box{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    std::vector<glm::vec2> axes{{1, 0}, {0, 1}};
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const glm::vec2 edge = outline[(i + 1) % outline.size()] - outline[i];
        axes.emplace_back(-edge.y, edge.x);
    }
    for (const glm::vec2 axis : axes) {
        float a0 = 1e30f, a1 = -1e30f, b0 = 1e30f, b1 = -1e30f;
        for (const glm::vec2 p : outline) a0 = std::min(a0, glm::dot(p, axis)), a1 = std::max(a1, glm::dot(p, axis));
        for (const glm::vec2 p : box) b0 = std::min(b0, glm::dot(p, axis)), b1 = std::max(b1, glm::dot(p, axis));
        if (a1 <= b0 || b1 <= a0) return true;
    }
    return false;
}

class ListResizeTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterAllScenes(E().Scenes());
        CatalogueManager::SetDelivery(E().Poster());
        E().GetReachability().Force(NetworkReachability::ReachableViaLocalAreaNetwork);
        E().Scenes().Register("TestStart", BuildBareScene);
        LoadAndRun("TestStart");
        AppObject::isGoggles() = AppObject::isGyroFlg() = AppObject::isVRMode() = false;

        // Two channels; the first with nine contents (three pages), a long title and long card
        // texts, so that titles are cut and texts wrap.
        nlohmann::json contents = nlohmann::json::array();
        for (int i = 1; i <= 9; ++i) {
            const std::string id = "c" + std::to_string(i);
            contents.push_back({{"content_id", id}, {"channel_id", "1"}, {"title", "A walk through the old town market, part " + std::to_string(i)},
                                {"author", "Studio"}, {"summary", "A 360° view recorded with a tripod at eye height; look around to explore."},
                                {"play_type", "video"}, {"streaming_url", "s/" + id + ".mp4"}, {"download_url", "p/" + id + ".mp4"},
                                {"container", "box"}, {"thumbnail_url", "thumbs/" + id + ".png"}, {"disp_order", std::to_string(i)}});
            WriteThumbnail("thumbs/" + id + ".png", 40 + 20 * i);
        }
        nlohmann::json channels = nlohmann::json::array();
        channels.push_back({{"channel_id", "1"}, {"title", "Nature and wildlife around the world in spherical video"},
                            {"summary", "Films and tours"}, {"thumbnail_url", "thumbs/c1.png"}, {"disp_order", "1"}, {"contents", contents}});
        channels.push_back({{"channel_id", "2"}, {"title", "Cities"}, {"summary", "Streets and squares"},
                            {"thumbnail_url", "thumbs/c2.png"}, {"disp_order", "2"}, {"contents", nlohmann::json::array()}});
        mCatalogue.Write("catalogue.json", nlohmann::json{{"channels", channels}}.dump());
        ASSERT_TRUE(mServer.Start(mCatalogue.Path())) << mServer.Error();
        CatalogueManager::SetSettings(BackendConfig{mServer.BaseUrl(), mServer.AppKey()});
    }
    void TearDown() override {
        W().SetSize(kWidth, kHeight);
        RenderTest::TearDown();
        mServer.Stop();
    }

    void WriteThumbnail(const std::string& relative, int red) {
        mCatalogue.Write(relative, SolidPng(64, 32, {static_cast<std::uint8_t>(red), 160, 80}));
    }

    // The picture for looking at, read back once. It is taken right after the frame that saw the
    // resize, and a user sees that frame: it must already be drawn for the new shape (field of
    // view, layout), the same picture as a few frames later.
    PixelImage Shot() {
        const PixelImage first = Capture();
        RunFrames(2);
        const PixelImage later = Capture();
        EXPECT_TRUE(first.rgba == later.rgba) << "the frame after the resize differs from a later one";
        return first;
    }
    // Cards are in and every one shows its thumbnail, so that nothing arrives between pictures.
    bool CardsShown() {
        const std::vector<SceneObject*> cards = S().FindObjectsWithTag("ListItem");
        return S().Find("ItemObj/ListItem") != nullptr && !cards.empty() &&
               std::all_of(cards.begin(), cards.end(), [](SceneObject* card) {
                   const auto* item = card->GetComponent<BaseListItem>();
                   return item && item->HasThumbnailPicture();
               });
    }

    // The layout checks of one list at the window's present size.
    void ExpectLaidOut(const std::string& scene, bool contentList) {
        const float width = static_cast<float>(W().DrawableSize().x), height = static_cast<float>(W().DrawableSize().y);
        SCOPED_TRACE(scene + " " + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)));
        std::vector<std::string> controls{"MenuTitle", "PageTitleText", "BackBtn", "ListReloadBtn", "PageText"};
        if (contentList) controls.push_back("PreviousSceneBtn");
        for (const char* arrow : {"PreviousBtn", "NextBtn"}) {
            if (S().Find(std::string("PagingObj/") + arrow)) controls.push_back(arrow);
        }
        std::vector<std::pair<std::string, ScreenRect>> placed;
        for (const std::string& path : controls) {
            SceneObject* object = S().Find(path);
            ASSERT_NE(object, nullptr) << path;
            const ScreenRect r = Projected(*object);
            ASSERT_FALSE(r.Empty()) << path << " draws nothing";
            EXPECT_TRUE(r.Inside(width, height)) << path << " " << r << " leaves the screen";
            for (const auto& [other, rect] : placed) EXPECT_TRUE(r.Apart(rect)) << path << " " << r << " overlaps " << other << " " << rect;
            placed.emplace_back(path, r);
        }
        // The page's number stands in the middle between its arrows.
        if (S().Find("PagingObj/PreviousBtn") && S().Find("PagingObj/NextBtn")) {
            const ScreenRect text = Projected(*S().Find("PageText"));
            const ScreenRect before = Projected(*S().Find("PagingObj/PreviousBtn"));
            const ScreenRect after = Projected(*S().Find("PagingObj/NextBtn"));
            EXPECT_NEAR((text.x0 + text.x1) * 0.5f, (before.x0 + before.x1 + after.x0 + after.x1) * 0.25f, 1.5f + width * 0.002f)
                << "PageText " << text << " between " << before << " and " << after;
        }
        const std::vector<SceneObject*> cards = S().FindObjectsWithTag("ListItem");
        ASSERT_EQ(cards.size(), 4u);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const ScreenRect card = Projected(*cards[i]);
            ASSERT_FALSE(card.Empty()) << "card " << i;
            // Every card of the page is whole on the screen at every shape, upright phones
            // included (no drag needed to reach one), and clear of the controls.
            const std::vector<glm::vec2> outline = CardOutline(*cards[i]);
            ASSERT_EQ(outline.size(), 4u);
            for (const auto& [path, rect] : placed) EXPECT_TRUE(Apart(outline, rect)) << "card " << i << " " << card << " overlaps " << path << " " << rect;
            EXPECT_TRUE(card.Inside(width, height)) << "card " << i << " " << card;
        }
    }

    TempDir mCatalogue;
    ServerProcess mServer;
};

TEST_F(ListResizeTest, BothListsLayThemselvesOutAgainAfterEachResize) {
    const glm::ivec2 sizes[] = {{1280, 720}, {720, 1280}, {2400, 1080}, {1080, 2340}};
    W().SetSize(sizes[0].x, sizes[0].y);
    LoadAndRun(Constants::SCENE_NAME_CHANNEL);
    ASSERT_TRUE(RunUntilReal([this] { return CardsShown(); })) << "the channel list never loaded";
    for (const glm::ivec2 size : sizes) {
        W().SetSize(size.x, size.y);
        RunFrames(1);
        const PixelImage shot = Shot();
        // The second channel's card is a channel card like the first: two cards only.
        const std::vector<SceneObject*> cards = S().FindObjectsWithTag("ListItem");
        ASSERT_EQ(cards.size(), 2u);
        const float width = static_cast<float>(size.x), height = static_cast<float>(size.y);
        SCOPED_TRACE("ChannelList " + std::to_string(size.x) + "x" + std::to_string(size.y));
        std::vector<std::pair<std::string, ScreenRect>> placed;
        for (const std::string path : {"MenuTitle", "PageTitleText", "BackBtn", "ListReloadBtn", "PageText"}) {
            const ScreenRect r = Projected(*S().Find(path));
            EXPECT_TRUE(r.Inside(width, height)) << path << " " << r;
            for (const auto& [other, rect] : placed) EXPECT_TRUE(r.Apart(rect)) << path << " overlaps " << other;
            placed.emplace_back(path, r);
        }
        for (SceneObject* card : cards) {
            const ScreenRect r = Projected(*card);
            EXPECT_TRUE(r.Inside(width, height)) << card->GetPath() << " " << r;
            const std::vector<glm::vec2> outline = CardOutline(*card);
            ASSERT_EQ(outline.size(), 4u);
            for (const auto& [other, rect] : placed) EXPECT_TRUE(Apart(outline, rect)) << card->GetPath() << " overlaps " << other;
        }
        KeepScreenshot(shot, "list-resize-channels-" + std::to_string(size.x) + "x" + std::to_string(size.y));
    }

    // Into the long channel, on its second page (both arrows), resized again.
    W().SetSize(sizes[0].x, sizes[0].y);
    RunFrames(2);
    auto selected = std::make_shared<ChannelDto>();
    selected->SetChannelID("1");
    selected->SetTitle("Nature and wildlife around the world in spherical video");
    AppObject::selectedChannelDto() = selected;
    AppObject::contentCurrentPageNo() = 2;
    LoadAndRun(Constants::SCENE_NAME_CONTENT);
    ASSERT_TRUE(RunUntilReal([this] { return CardsShown(); })) << "the content list never loaded";
    ASSERT_NE(S().Find("PagingObj/PreviousBtn"), nullptr);
    ASSERT_NE(S().Find("PagingObj/NextBtn"), nullptr);
    for (const glm::ivec2 size : sizes) {
        W().SetSize(size.x, size.y);
        RunFrames(1);
        const PixelImage shot = Shot();
        ExpectLaidOut(Constants::SCENE_NAME_CONTENT, true);
        KeepScreenshot(shot, "list-resize-contents-" + std::to_string(size.x) + "x" + std::to_string(size.y));
    }
}

// In the viewer, at a desktop, a full-HD, an upright and an ultra-wide phone size: every control
// the viewer's layout places (titles, the row of controls, the paging row) and every card of the
// page stand inside the lenses' clear area of both eyes, as the page first shows, in both lists.
TEST_F(ListResizeTest, InTheViewerEveryControlStandsInsideTheLensesClearArea) {
    struct StereoDisplay {
        explicit StereoDisplay(Graphics& g) : renderer(std::make_unique<StereoRenderer>(g)) {}
        std::unique_ptr<StereoRenderer> renderer;
    } stereo(G());
    AppObject::isGoggles() = AppObject::isGyroFlg() = AppObject::isVRMode() = true;
    auto selected = std::make_shared<ChannelDto>();
    selected->SetChannelID("1");
    selected->SetTitle("Nature and wildlife around the world in spherical video");
    for (const glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(1920, 1080), glm::ivec2(1080, 2340), glm::ivec2(2520, 1080)}) {
        W().SetSize(size.x, size.y);
        for (const bool contentList : {false, true}) {
            const std::string scene = contentList ? Constants::SCENE_NAME_CONTENT : Constants::SCENE_NAME_CHANNEL;
            SCOPED_TRACE(scene + " " + std::to_string(size.x) + "x" + std::to_string(size.y));
            AppObject::selectedChannelDto() = selected;
            AppObject::contentCurrentPageNo() = 2;
            LoadAndRun(scene);
            ASSERT_TRUE(RunUntilReal([this] { return CardsShown(); })) << "the list never loaded";
            RunFrames(2);
            ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
            std::vector<std::string> parts{"MenuTitle", "PageTitleText", "BackBtn", "ListReloadBtn", "PagingObj"};
            if (contentList) parts.push_back("PreviousSceneBtn");
            for (const std::string& path : parts) {
                SceneObject* object = S().Find(path);
                ASSERT_NE(object, nullptr) << path;
                const std::vector<std::string> outside = OutsideLensClearArea(*object, size.x, size.y);
                EXPECT_TRUE(outside.empty()) << path << ": " << ::testing::PrintToString(outside);
            }
            for (SceneObject* card : S().FindObjectsWithTag("ListItem")) {
                const std::vector<std::string> outside = OutsideLensClearArea(*card, size.x, size.y);
                EXPECT_TRUE(outside.empty()) << card->GetPath() << ": " << ::testing::PrintToString(outside);
            }
            KeepScreenshot(Capture(), std::string(contentList ? "viewer-contents-" : "viewer-channels-") +
                                          std::to_string(size.x) + "x" + std::to_string(size.y));
        }
    }
    AppObject::isGoggles() = AppObject::isGyroFlg() = AppObject::isVRMode() = false;
}

// The content list's alerts, hand-held, at a desktop, an ultra-wide and a tall upright phone size:
// each plate lies below the row of controls and the page title (none of them, nor their labels,
// cut by its edge), and a card's button is either hidden under it or clear of it, never cut in
// two (a "Delete" of the card under the delete question's own "Delete" would read as a third
// answer).
TEST_F(ListResizeTest, AlertsLieBelowTheControlsAndCoverTheButtonsTheyReach) {
    std::filesystem::create_directories(std::filesystem::path(Constants::DOWNLOAD_PATH()) / Constants::CONTENTS_DIR / "c2");
    auto selected = std::make_shared<ChannelDto>();
    selected->SetChannelID("1");
    selected->SetTitle("Nature and wildlife around the world in spherical video");
    struct Alert {
        const char* name;
        std::function<void(ContentListScene&)> show;
    };
    const Alert alerts[] = {
        {"NetworkAlert", [](ContentListScene& s) { s.ShowNetworkAlert(); }},
        {"DownloadAlert", [](ContentListScene& s) { s.ShowDownloadAlert(); }},
        {"ReloadAlert", [](ContentListScene& s) { s.ShowReloadAlert(); }},
        {"DeleteAlert", [this](ContentListScene&) { ASSERT_TRUE(Tap("ListItem[1]/ListItemBackgroundGradation/DeleteButton")); }},
    };
    for (const glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(2520, 1080), glm::ivec2(1080, 2340)}) {
        W().SetSize(size.x, size.y);
        AppObject::selectedChannelDto() = selected;
        AppObject::contentCurrentPageNo() = 1;
        LoadAndRun(Constants::SCENE_NAME_CONTENT);
        ASSERT_TRUE(RunUntilReal([this] { return CardsShown(); })) << "the content list never loaded";
        auto* list = S().FindComponent<ContentListScene>();
        ASSERT_NE(list, nullptr);
        ASSERT_NE(S().Find("ListItem[1]/ListItemBackgroundGradation/DeleteButton"), nullptr);
        const float width = static_cast<float>(size.x), height = static_cast<float>(size.y);
        for (const Alert& alert : alerts) {
            SCOPED_TRACE(std::string(alert.name) + " " + std::to_string(size.x) + "x" + std::to_string(size.y));
            alert.show(*list);
            RunFrames(2);
            SceneObject* shown = S().Find(std::string("AlertObject/") + alert.name);
            ASSERT_NE(shown, nullptr);
            const ScreenRect plate = Projected(*shown->FindChild("Panel"));
            EXPECT_TRUE(plate.Inside(width, height)) << plate;
            for (const char* path : {"MenuTitle", "PageTitleText", "BackBtn", "PreviousSceneBtn", "ListReloadBtn"}) {
                const ScreenRect r = Projected(*S().Find(path));
                EXPECT_TRUE(r.Apart(plate)) << path << " " << r << " is cut by the plate " << plate;
            }
            for (SceneObject* card : S().FindObjectsWithTag("ListItem")) {
                for (const char* name : {"StreamingPlayButton", "ContentDLButton", "DeleteButton"}) {
                    SceneObject* button = card->FindChild(std::string("ListItemBackgroundGradation/") + name);
                    if (!button || !button->IsActiveInHierarchy()) continue;
                    const ScreenRect r = Projected(*button);
                    const bool hidden = r.x0 >= plate.x0 && r.x1 <= plate.x1 && r.y0 >= plate.y0 && r.y1 <= plate.y1;
                    EXPECT_TRUE(hidden || r.Apart(plate)) << card->GetPath() << "/" << name << " " << r << " is cut by the plate " << plate;
                }
            }
            if (alert.name == std::string("DeleteAlert")) {
                KeepScreenshot(Capture(), "list-alert-" + std::to_string(size.x) + "x" + std::to_string(size.y));
            }
            shown->Destroy();
            RunFrames(1);
        }
    }
}

}  // namespace
}  // namespace vr360::test
