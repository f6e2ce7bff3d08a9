// The virtual-tour player: hotspots placed where their angles say (to 1e-4), their template,
// tag, material and target, moves between photos in one frame, and the failure cases.

#include <cmath>
#include <set>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/PointerGesture.h"
#include "players/VirtualTourPlayerScene.h"
#include "scene/players/PhotoPlayerFixture.h"
#include "scenes/PlayerSceneKit.h"

namespace vr360::test {
namespace {

// Builds one hotspot element as JSON text. The angles and the depth go in without quotes, exactly
// as spelled, so "90" and "90.0" reach the parser as different text; the broken-manifest cases
// depend on that. Target and icon are not escaped.
std::string Hotspot(const std::string& ath, const std::string& atv, const std::string& depth, const std::string& target,
                    const std::string& icon = "icon.jpg") {
    return R"({"fileName":"x.jpg","hotspotFileName":")" + icon + R"(","hotspot_ath":)" + ath + R"(,"hotspot_atv":)" +
           atv + R"(,"hotspot_depth":)" + depth +
           R"(,"trigger_events":[{"onClick":[{"action":"pagemove","params":[{"transitionFileName":")" + target +
           R"("}]}]}]})";
}

// Where the placement puts a hotspot, seen from a container at the origin turned (0, 270, 0).
glm::vec3 Expected(float athDegrees, float atvDegrees, float d) {
    // For example, ath 40, atv 20 and d -3 give about (-1.812, 1.026, -2.160).
    const float ath = glm::radians(athDegrees), atv = glm::radians(atvDegrees);
    // The vector in brackets has length 1, so d alone sets the distance, and a negative d puts the
    // hotspot on the opposite side of the origin.
    return d * glm::vec3(std::cos(atv) * std::sin(ath), -std::sin(atv), std::cos(atv) * std::cos(ath));
}

class VirtualTourPlayerTest : public PhotoPlayerTest {
protected:
    void SetUp() override {
        PhotoPlayerTest::SetUp();
        mPackage->WriteBytes("icon.jpg", SolidJpeg(32, 32, {250, 250, 250}));
    }
    // Photos 1..n with order numbers 1..n, photo k with the hotspot manifest "h<k>.json".
    void WriteTour(int n, const std::vector<int>& orderNumbers = {}) {
        std::string img;
        for (int k = 1; k <= n; ++k) {
            const int order = orderNumbers.empty() ? k : orderNumbers[k - 1];
            img += std::string(img.empty() ? "" : ",") + R"({"fileName":")" + mPackage->Photo(k) +
                   R"(","orderNumber":)" + std::to_string(order) + R"(,"jsonName":"h)" + std::to_string(k) + R"(.json"})";
        }
        mPackage->Write("Slideshow.json", R"([{"img":[)" + img + "]}]");
    }
    void WriteHotspots(int photo, const std::vector<std::string>& hotspots) {
        std::string text;
        for (const std::string& h : hotspots) text += (text.empty() ? "" : ",") + h;
        mPackage->Write("h" + std::to_string(photo) + ".json", "[" + text + "]");
    }
    VirtualTourPlayerScene* Open() {
        mTour = PhotoPlayerTest::Open<VirtualTourPlayerScene>(Constants::SCENE_NAME_VIRTUALTOUR_PLAYER);
        if (mTour) {
            EXPECT_TRUE(RunUntil([this] { return !mTour->IsMoving(); }));
        }
        return mTour;
    }
    std::vector<SceneObject*> Hotspots() { return S().FindObjectsWithTag("Hotspot"); }
    std::multiset<std::string> Targets() {
        std::multiset<std::string> targets;
        for (SceneObject* h : Hotspots()) targets.insert(h->GetComponent<VRButton>()->m_SceneToLoad.value_or("<none>"));
        return targets;
    }
    // Selects the hotspot leading to `target` and runs until the move has ended, checking in
    // every frame that the photo on view and the hotspots on view belong together.
    void SelectAndWatch(const std::string& target, int fromPhoto, const std::multiset<std::string>& fromTargets,
                        int toPhoto, const std::multiset<std::string>& toTargets) {
        SceneObject* chosen = nullptr;
        for (SceneObject* h : Hotspots()) {
            if (h->GetComponent<VRButton>()->m_SceneToLoad == target) chosen = h;
        }
        ASSERT_NE(chosen, nullptr) << target;
        chosen->GetComponent<VRButton>()->HandleTap();
        // The photo decodes on the job runner in wall-clock time while the fixed-step frames
        // race ahead: the watch lasts until the move has ended, by frames and wall clock both.
        int frames = 0;
        const bool ended = RunUntil([&] {
            if (!mTour->IsMoving()) return true;
            const int photo = OnView();
            if (photo == fromPhoto) {
                EXPECT_EQ(Targets(), fromTargets) << "frame " << frames;
            } else {
                EXPECT_EQ(photo, toPhoto);
                EXPECT_EQ(Targets(), toTargets) << "frame " << frames;
            }
            ++frames;
            return false;
        });
        ASSERT_TRUE(ended) << "the move did not end";
        RunFrames(1);  // the old hotspots' objects go at the end of the frame
        EXPECT_EQ(OnView(), toPhoto);
        EXPECT_EQ(Targets(), toTargets);
    }

    // Set by Open and not owned here; each further Open replaces it.
    VirtualTourPlayerScene* mTour = nullptr;
};

// positions[k] is the expected place of hotspots[k], so both lists keep the same order and length.
struct PlacementCase {
    const char* what;
    std::vector<std::string> hotspots;
    std::vector<glm::vec3> positions;
};

TEST_F(VirtualTourPlayerTest, HotspotsStandWhereTheirAnglesSay) {
    // In these rows depths 1.0 and 5.0 both expect a distance of -3, while depth 0.0 expects r -
    // 3: the rows tell zero from nonzero, not one nonzero depth from another.
    const float r = playerkit::kSphereRadius;
    // The rows -90.0 and 270.0 share one expected position, as both angles have the same sine and
    // cosine.
    const std::vector<PlacementCase> cases{
        {"ahead, depth 1.0", {Hotspot("0.0", "0.0", "1.0", "p2.jpg")}, {Expected(0, 0, -3)}},
        {"depth 0.0 stands at the radius less 3", {Hotspot("0.0", "0.0", "0.0", "p2.jpg")}, {Expected(0, 0, r - 3)}},
        {"depth 5.0", {Hotspot("40.0", "20.0", "5.0", "p2.jpg")}, {Expected(40, 20, -3)}},
        {"up and right, depth 0.0", {Hotspot("40.0", "20.0", "0.0", "p2.jpg")}, {Expected(40, 20, r - 3)}},
        {"-90.0", {Hotspot("-90.0", "-15.0", "0.0", "p2.jpg")}, {Expected(270, -15, r - 3)}},
        {"270.0", {Hotspot("270.0", "-15.0", "0.0", "p2.jpg")}, {Expected(270, -15, r - 3)}},
        {"two: the second from the reset orientation",
         {Hotspot("30.0", "0.0", "1.0", "p2.jpg"), Hotspot("60.0", "10.0", "0.0", "p2.jpg")},
         {Expected(30, 0, -3), Expected(60, 10, r - 3)}},
    };
    // Every case rewrites the manifests and opens the scene again. A failed ASSERT ends the whole
    // test, so the cases after it do not run.
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTour(2);
        WriteHotspots(1, c.hotspots);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(OnView(), 1);
        const std::vector<SceneObject*> hotspots = Hotspots();
        // Must hold before the loop, which uses the same index for both lists.
        ASSERT_EQ(hotspots.size(), c.positions.size());
        for (std::size_t k = 0; k < hotspots.size(); ++k) {
            const glm::vec3 got = hotspots[k]->GetTransform().GetPosition();
            for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(got[axis], c.positions[k][axis], 1e-4f) << "hotspot " << k;
        }
        // Checked once all hotspots are placed: the container has to be back at its heading of 270
        // and not left at the angles of the last hotspot.
        const glm::vec3 pivot = S().Find("HotspotContainer")->GetTransform().GetEulerAngles();
        EXPECT_NEAR(pivot.y, 270.0f, 1e-3f);
    }
}

TEST_F(VirtualTourPlayerTest, HotspotsAreTemplateInstancesWithTheirIconTargetAndTag) {
    WriteTour(2);
    WriteHotspots(1, {Hotspot("10.0", "0.0", "0.0", "p2.jpg")});
    ASSERT_NE(Open(), nullptr);
    const std::vector<SceneObject*> hotspots = Hotspots();
    ASSERT_EQ(hotspots.size(), 1u);
    SceneObject* h = hotspots[0];
    EXPECT_EQ(h->GetName(), "HotspotPrefabs");
    EXPECT_EQ(h->GetParent(), S().Find("HotspotContainer"));
    EXPECT_EQ(h->GetComponent<VRButton>()->m_SceneToLoad, "p2.jpg");
    // The button needs a timer that exists in the opened scene, or a gaze could not select the
    // hotspot.
    EXPECT_TRUE(h->GetComponent<VRButton>()->m_RadialTimer.IsAlive());
    const MaterialPtr& material = h->GetComponent<Renderer>()->GetSharedMaterial();
    EXPECT_EQ(material->GetShader().Name(), "Unlit/Hotspot");
    ASSERT_NE(material->GetMainTexture(), nullptr);
    // 32 is the width of the icon that SetUp writes, which shows that the texture was loaded from
    // the package.
    EXPECT_EQ(material->GetMainTexture()->Width(), 32);
    EXPECT_EQ(mTour->HotspotJsonName(), "h1.json");
    ASSERT_EQ(mTour->HotspotArray().size(), 1u);
}

TEST_F(VirtualTourPlayerTest, AMoveSwapsPhotoAndHotspotsInOneFrame) {
    WriteTour(3);
    WriteHotspots(1, {Hotspot("10.0", "0.0", "0.0", "p3.jpg")});
    WriteHotspots(3, {Hotspot("100.0", "0.0", "0.0", "p1.jpg"), Hotspot("200.0", "5.0", "1.0", "p2.jpg")});
    ASSERT_NE(Open(), nullptr);
    // Cleared after opening, so that a line found below can only come from the moves.
    Log::ClearHistory();
    SelectAndWatch("p3.jpg", 1, {"p3.jpg"}, 3, {"p1.jpg", "p2.jpg"});
    // The index is the order number less one: photo 3 has order number 3, so 2.
    EXPECT_EQ(mTour->Index(), 2);
    EXPECT_EQ(mTour->HotspotJsonName(), "h3.json");
    // The whole manifest text went to the log when it was read.
    bool logged = false;
    // The angle 200.0 occurs only in photo 3's manifest, and the search includes the key and its
    // quotes, so it matches the raw text and not a summary.
    for (const std::string& line : Log::History()) logged |= line.find("\"hotspot_ath\":200.0") != std::string::npos;
    EXPECT_TRUE(logged);
    // And back again: photo 1 with its own hotspot.
    SelectAndWatch("p1.jpg", 3, {"p1.jpg", "p2.jpg"}, 1, {"p3.jpg"});
    EXPECT_EQ(mTour->Index(), 0);
}

TEST_F(VirtualTourPlayerTest, APhotoWithoutHotspotManifestShowsBareAndTheOldHotspotsGo) {
    // Photo 2's entry names "h2.json", which is never written. A missing manifest clears the old
    // hotspots, while a broken one, tested further down, keeps them.
    WriteTour(2);
    WriteHotspots(1, {Hotspot("10.0", "0.0", "0.0", "p2.jpg")});
    ASSERT_NE(Open(), nullptr);
    SelectAndWatch("p2.jpg", 1, {"p2.jpg"}, 2, {});
    EXPECT_EQ(mTour->Index(), 1);
}

// Photo and index are stated apart because they can disagree after a fault: for the unlisted
// "p4.jpg" photo 4 comes on view while the index stays 0.
struct MoveFault {
    const char* what;
    std::string target;
    int photoAfter;  // the photo on view after the selection
    int indexAfter;  // mIndex after it: set once the target is found in the list
};

TEST_F(VirtualTourPlayerTest, FailedMovesKeepTheOldHotspots) {
    // In the last row photo 3 has order number 2, so the index becomes 2 - 1 = 1 although the
    // photo is third in the list. Its manifest is refused only after that.
    const std::vector<MoveFault> cases{
        {"a target the slideshow manifest does not list", "p4.jpg", 4, 0},
        {"a target whose order number is past the end", "p2.jpg", 2, 0},
        {"a target leaving the package", "../outside.jpg", 1, 0},
        {"a target that is missing", "gone.jpg", 1, 0},
        {"a target whose hotspot manifest is broken", "p3.jpg", 3, 1},
    };
    for (const MoveFault& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTour(3, {1, 9, 2});  // p2's order number 9 points past the end of the list
        // Called only to put the file in the package; the slideshow manifest does not list it.
        mPackage->Photo(4);
        // A real picture next to the package, so the move is refused for where the path leads and
        // not because the file is missing.
        PhotoPackage(mPackage->Dir().parent_path()).WriteBytes("outside.jpg", SolidJpeg(16, 8, PhotoColour(5)));
        WriteHotspots(1, {Hotspot("10.0", "0.0", "0.0", c.target)});
        // The angle "90" has no decimal point, which is enough to make this manifest fail.
        mPackage->Write("h3.json", "[" + Hotspot("90", "0.0", "0.0", "p1.jpg") + "]");
        ASSERT_NE(Open(), nullptr);
        // The same target set stands before and after, so the old hotspot has to stay in every
        // frame, even when the photo changes.
        SelectAndWatch(c.target, 1, {c.target}, c.photoAfter, {c.target});
        EXPECT_EQ(mTour->Index(), c.indexAfter);
        // The old hotspot still leads on.
        EXPECT_EQ(Hotspots().size(), 1u);
    }
}

TEST_F(VirtualTourPlayerTest, BrokenManifestsAndIconsPlaceWhatTheyCan) {
    struct Case {
        const char* what;
        std::vector<std::string> hotspots;
        std::size_t placed;
    };
    const std::vector<Case> cases{
        {"90 without a decimal point", {Hotspot("90", "0.0", "0.0", "p2.jpg")}, 0},
        {"an unreadable second icon",
         {Hotspot("10.0", "0.0", "0.0", "p2.jpg"), Hotspot("20.0", "0.0", "0.0", "p2.jpg", "missing.png"),
          Hotspot("30.0", "0.0", "0.0", "p2.jpg")},
         1},
        {"an icon name leaving the package", {Hotspot("10.0", "0.0", "0.0", "p2.jpg", "../icon.jpg")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTour(2);
        WriteHotspots(1, c.hotspots);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(OnView(), 1);
        EXPECT_EQ(Hotspots().size(), c.placed);
        Press("BackButton");
        RunFrames(2);
        EXPECT_EQ(S().GetName(), Constants::SCENE_NAME_CONTENT);
        AppObject::movieURL() = mPackage->Dir().string();
    }
}

TEST_F(VirtualTourPlayerTest, AnEmptyTourAndAMissingPackageStayUsable) {
    mPackage->Write("Slideshow.json", R"([{"img":[]}])");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(OnView(), 0);
    EXPECT_TRUE(Hotspots().empty());
    HoldBackKey(3);
    EXPECT_EQ(S().GetName(), Constants::SCENE_NAME_CONTENT);
    EXPECT_FALSE(AppObject::movieURL().has_value());
    // Without a manifest the package path must itself be a photo: a directory shows nothing.
    std::filesystem::remove(mPackage->Dir() / "Slideshow.json");
    AppObject::movieURL() = mPackage->Dir().string();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(OnView(), 0);
}

// A photo with thousands of hotspots: the first 1024 are placed (the rest dropped, said in the
// log), the manifest's text goes to the log cut to its first 64 KiB with its size, and a
// finger's tap on the hotspot ahead still moves the tour.
TEST_F(VirtualTourPlayerTest, AManifestOfThousandsOfHotspotsPlacesTheFirst1024AndTapsStillWork) {
    WriteTour(3);
    std::vector<std::string> hotspots{Hotspot("180.0", "0.0", "1.0", "p2.jpg")};
    for (int k = 1; k < 3000; ++k) hotspots.push_back(Hotspot(std::to_string(k % 360) + ".0", "70.0", "1.0", "p3.jpg"));
    WriteHotspots(1, hotspots);
    const std::uintmax_t size = std::filesystem::file_size(mPackage->Dir() / "h1.json");
    ASSERT_GT(size, 128u * 1024u);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Hotspots().size(), 1024u);
    EXPECT_EQ(mTour->HotspotArray().size(), 1024u);
    EXPECT_TRUE(Log::Contains("\"h1.json\" has 3000 hotspots: the first 1024 are placed"));
    bool logged = false;
    for (const std::string& line : Log::History()) {
        if (line.rfind("[{\"fileName\"", 0) != 0) continue;
        logged = true;
        EXPECT_LE(line.size(), 64u * 1024u + 100u) << "the whole manifest went to the log";
        EXPECT_NE(line.find("(" + std::to_string(size) + " bytes)"), std::string::npos) << line.substr(line.size() - 100);
    }
    EXPECT_TRUE(logged);

    PointerGesture tap = PointerGesture::TapObject("HotspotPrefabs");
    for (GestureStep step = GestureStep::More; step == GestureStep::More;) {
        step = tap.Step(E());
        ASSERT_NE(step, GestureStep::Failed) << tap.Error();
        RunFrames(1);
    }
    ASSERT_TRUE(RunUntil([this] { return !mTour->IsMoving() && OnView() == 2; }));
}

TEST_F(VirtualTourPlayerTest, WithoutAManifestThePackagePathIsThePhoto) {
    mPackage->Photo(6);
    AppObject::movieURL() = (mPackage->Dir() / "p6.jpg").string();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(OnView(), 6);
}

}  // namespace
}  // namespace vr360::test
