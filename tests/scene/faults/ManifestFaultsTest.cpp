// Hostile manifests in an installed package, opened by the slideshow and the tour players the
// way the content list opens them: wrong types, missing files, huge arrays, deep nesting,
// names that leave the package. Each row must open the player within a bounded time, show
// only a photo of the package (or none), place only hotspots that lead inside it, and leave
// the back button working.

#include <chrono>
#include <filesystem>

#include "engine/Log.h"
#include "players/SlideshowPlayerScene.h"
#include "players/VirtualTourPlayerScene.h"
#include "scene/players/PhotoPlayerFixture.h"

namespace vr360::test {
namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& element, int count) {
    std::string text;
    text.reserve(element.size() * static_cast<std::size_t>(count) + count);
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + element;
    return text;
}

struct ManifestRow {
    const char* name;
    std::string slideshow;                    // Slideshow.json
    std::string hotspots;                     // h1.json, the first photo's hotspot manifest
    int photoOnView;                          // 0: none
};

std::vector<ManifestRow> Rows() {
    const std::string photo1 = R"({"fileName":"p1.jpg","orderNumber":1,"jsonName":"h1.json"})";
    const std::string good = "[{\"img\":[" + photo1 + "]}]";
    const std::string hotspot =
        R"({"fileName":"p1.jpg","hotspotFileName":"icon.jpg","hotspot_ath":10.0,"hotspot_atv":0.0,"hotspot_depth":0.0,)"
        R"("trigger_events":[{"onClick":[{"action":"pagemove","params":[{"transitionFileName":"p1.jpg"}]}]}]})";
    return {
        {"TheGoodPackage", good, "[" + hotspot + "]", 1},
        {"TopLevelObject", R"({"img":[]})", "{}", 0},
        {"ImgIsAString", R"([{"img":"p1.jpg"}])", "[]", 0},
        {"FileNameIsANumber", R"([{"img":[{"fileName":7,"orderNumber":1}]}])", "[]", 0},
        {"OrderNumberIsAString", R"([{"img":[{"fileName":"p1.jpg","orderNumber":"1"}]}])", "[]", 0},
        {"OrderNumberOverflows", R"([{"img":[{"fileName":"p1.jpg","orderNumber":99999999999999999999}]}])", "[]", 0},
        {"JsonNameIsAnArray", R"([{"img":[{"fileName":"p1.jpg","orderNumber":1,"jsonName":["h1.json"]}]}])", "[]", 0},
        {"MissingPhoto", R"([{"img":[{"fileName":"gone.jpg","orderNumber":1}]}])", "[]", 0},
        {"MissingHotspotManifest", R"([{"img":[{"fileName":"p1.jpg","orderNumber":1,"jsonName":"gone.json"}]}])", "", 1},
        {"PhotoLeavesThePackage", R"([{"img":[{"fileName":"../../outside.jpg","orderNumber":1}]}])", "[]", 0},
        {"PhotoIsAnAbsolutePath", R"([{"img":[{"fileName":")" + std::string("/etc/passwd") + R"(","orderNumber":1}]}])", "[]", 0},
        {"HotspotManifestLeavesThePackage",
         R"([{"img":[{"fileName":"p1.jpg","orderNumber":1,"jsonName":"../../outside.json"}]}])", "", 1},
        {"HotspotTargetLeavesThePackage", good,
         R"([{"hotspotFileName":"icon.jpg","hotspot_ath":10.0,"hotspot_atv":0.0,"hotspot_depth":0.0,)"
         R"("trigger_events":[{"onClick":[{"action":"pagemove","params":[{"transitionFileName":"../../outside.jpg"}]}]}]}])",
         1},
        {"HotspotWrongTypes", good,
         R"([{"hotspotFileName":5,"hotspot_ath":"10","hotspot_atv":[],"trigger_events":{"onClick":7}},7,"x",null])", 1},
        {"DeepNesting", std::string(100000, '[') + std::string(100000, ']'), std::string(100000, '[') + std::string(100000, ']'), 0},
        {"HugeString", "[{\"img\":[{\"fileName\":\"" + std::string(2u << 20, 'a') + "\",\"orderNumber\":1}]}]", "[]", 0},
        {"BinaryGarbage", std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe", 12), std::string("\0\0\0", 3), 0},
        {"EmptyFile", "", "", 0},
        // Many photos, all of one order number, and many with numbers of their own: the show is
        // ordered without a pass over every entry for every number.
        {"HugeArrayOneOrderNumber", "[{\"img\":[" + Repeat(photo1, 20000) + "]}]", "[" + hotspot + "]", 1},
        {"ManyHotspots", good, "[" + Repeat(hotspot, 300) + "]", 1},
        {"HugeArrayDistinctNumbers",
         "[{\"img\":[" + photo1 + "," +
             Repeat(R"({"fileName":"p1.jpg","orderNumber":2,"jsonName":"h1.json"})", 1) + "," + [] {
                 std::string many;
                 for (int i = 3; i < 30000; ++i) many += (i > 3 ? "," : "") + std::string(R"({"fileName":"p1.jpg","orderNumber":)") + std::to_string(i) + "}";
                 return many;
             }() + "]}]",
         "[]", 1},
    };
}

class ManifestFaultsTest : public PhotoPlayerTest {
protected:
    void SetUp() override {
        PhotoPlayerTest::SetUp();
        mPackage->Photo(1);
        mPackage->WriteBytes("icon.jpg", SolidJpeg(16, 16, {250, 250, 250}));
        // Right outside the package, where a hostile name points.
        PhotoPackage(mDataDir.Path() / "Downlords").WriteBytes("outside.jpg", SolidJpeg(16, 8, PhotoColour(3)));
        PhotoPackage(mDataDir.Path() / "Downlords").Write("outside.json", "[]");
    }

    template <class Script>
    void WalkRows(const std::string& sceneName, bool tour) {
        for (const ManifestRow& row : Rows()) {
            SCOPED_TRACE(row.name);
            mPackage->Write("Slideshow.json", row.slideshow);
            std::error_code ec;
            fs::remove(mPackage->Dir() / "h1.json", ec);
            if (!row.hotspots.empty()) mPackage->Write("h1.json", row.hotspots);
            AppObject::movieURL() = mPackage->Dir().string();
            const auto start = std::chrono::steady_clock::now();
            Script* script = Open<Script>(sceneName);
            ASSERT_NE(script, nullptr);
            if (tour) {
                auto* player = static_cast<VirtualTourPlayerScene*>(static_cast<BasePlayerScene*>(script));
                EXPECT_TRUE(RunUntil([player] { return !player->IsMoving(); }));
            }
            // A bound that catches a player stuck on a manifest, far above what a loaded machine
            // with the sanitizers takes (seconds), so that it never fails by load alone.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "the player took long to open";
            EXPECT_EQ(OnView(), row.photoOnView);
            if (tour && S().FindObjectsWithTag("Hotspot").size() <= 3) {
                // Every hotspot selected in turn: none shows a photo from outside the package.
                for (std::size_t i = 0; i < S().FindObjectsWithTag("Hotspot").size(); ++i) {
                    S().FindObjectsWithTag("Hotspot")[i]->GetComponent<VRButton>()->HandleTap();
                    auto* player = static_cast<VirtualTourPlayerScene*>(static_cast<BasePlayerScene*>(script));
                    EXPECT_TRUE(RunUntil([player] { return !player->IsMoving(); }));
                    EXPECT_NE(OnView(), 3) << "a photo from outside the package is on view";
                }
            }
            // The back button still leads away (the content list itself is built once, below).
            Press("BackButton");
            EXPECT_TRUE(E().Scenes().HasPendingLoad());
        }
        RunFrames(2);
        EXPECT_EQ(S().GetName(), Constants::SCENE_NAME_CONTENT);
    }
};

TEST_F(ManifestFaultsTest, TheSlideshowPlayerOpensEveryHostileManifestSafely) {
    WalkRows<SlideshowPlayerScene>(Constants::SCENE_NAME_SLIDESHOW_PLAYER, false);
}

TEST_F(ManifestFaultsTest, TheTourPlayerOpensEveryHostileManifestSafely) {
    WalkRows<VirtualTourPlayerScene>(Constants::SCENE_NAME_VIRTUALTOUR_PLAYER, true);
}

}  // namespace
}  // namespace vr360::test
