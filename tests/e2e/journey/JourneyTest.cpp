// The whole journey of a new user, the real binary on its demo catalogue (`vr360 --demo
// --offscreen --fixed-step --script`): the menu, the channels, a channel's second page and back,
// the slideshow downloaded, played and stepped, the tour moved through a hotspot, the movie
// streamed to its first frame and paused, the slideshow deleted, and back to the menu. Once
// hand-held with taps and drags, once in the viewer (stereo) with gaze selection. Screenshots
// along the way are checked by a few pixels each and kept under the build directory's
// screenshots/journey-*/ for looking at.
//
// Every wait is on a condition (a scene, an object, the thumbnails, the photo), with limits in
// both app time and wall-clock time, so a slow or loaded machine only makes it slower.
// VR360_JOURNEY_WINDOW=WxH (default 480x270) and VR360_JOURNEY_CONTENT=full (default the small
// demo content) make the full-size pictures to look at.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/render/PixelImage.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The script of one journey: `press` is a tap by finger or a gaze in the viewer; in the viewer
// the head turns to what it gazes at, by hand a drag looks down at a player's control bar.
class JourneyScript {
public:
    JourneyScript(bool stereo, fs::path shots) : mStereo(stereo), mShots(std::move(shots)) {}

    JourneyScript& Line(const std::string& line) {
        mText << line << "\n";
        return *this;
    }
    JourneyScript& Press(const std::string& path) { return Line((mStereo ? "gaze " : "tap ") + path); }
    JourneyScript& LookAtTheBar() { return mStereo ? *this : Line("drag 0 8 30"); }
    // In the viewer the head stays where the last gaze left it; a person looks back at the list.
    JourneyScript& LookAtTheList() { return mStereo ? Line("look PageTitleText") : *this; }
    JourneyScript& Shot(const std::string& name) { return Line("screenshot " + (mShots / (name + ".png")).string()); }
    JourneyScript& List(const std::string& scene) {
        return Line("until scene " + scene + " 60").Line("expect scene " + scene).Line("until ListItem 60").Line("pictures 60");
    }
    std::string Text() const { return mText.str(); }

private:
    bool mStereo;
    fs::path mShots;
    std::ostringstream mText;
};

std::string Card(int index, const std::string& part) {
    return "ListItem[" + std::to_string(index) + "]/ListItemBackgroundGradation/" + part;
}

std::string JourneyText(bool stereo, const fs::path& shots) {
    JourneyScript s(stereo, shots);
    s.Line("until scene Menu 60").Shot("menu");
    s.Line(stereo ? "click OnVRTgl" : "click OffVRTgl").Line("click StartBtn");
    // In the viewer a countdown gives the time to put the phone in; then the eyes start.
    s.List("ChannelList").Line("expect text PageTitleText Choose a channel").Shot("channels");
    if (stereo) s.Line("expect log XR started.");

    // The channel of nine views: its second page and back.
    s.Press(Card(1, "Thumbnail")).List("ContentList");
    s.Line("expect text PageTitleText Around the world in nine views").Line("expect text PageText 1 / 3");
    s.Press("NextBtn").Line("expect text PageText 2 / 3").Line("pictures 60").LookAtTheList().Shot("contents-page-2");
    s.Press("PreviousBtn").Line("expect text PageText 1 / 3").Line("pictures 60");
    s.Press("PreviousSceneBtn").List("ChannelList");

    // "Start here": the slideshow downloads, then plays at once.
    s.Press(Card(0, "Thumbnail")).List("ContentList").Line("expect text PageTitleText Start here");
    s.Line("expect text " + Card(1, "Title") + " Coastal morning").LookAtTheList().Shot("start-here");
    s.Press(Card(1, "ContentDLButton"));
    s.Line("until scene SlideshowPlayer 120").Line("photo 60").LookAtTheBar().Shot("slideshow-1");
    s.Press("AfterButton").Line("photo 60").Shot("slideshow-2");
    s.Press("PlayControlButton").Line("wait 0.5").Shot("slideshow-playing");
    s.Press("BackButton").List("ContentList");
    s.Line("expect exists " + Card(1, "DeleteButton"));

    // The tour: a hotspot leads from the market square to the fountain court.
    s.Press(Card(2, "ContentDLButton")).Line("until scene VirtualTourPlayer 120").Line("photo 60");
    if (!stereo) s.Line("drag -8 4 20");  // turn towards the first hotspot
    s.Shot("tour-1").Press("HotspotContainer/HotspotPrefabs").Line("photo 60").Shot("tour-2");
    s.LookAtTheBar().Press("BackButton").List("ContentList");

    // The movie, streamed: its first frame, then paused.
    s.Press(Card(0, "StreamingPlayButton")).Line("until scene MoviePlayer 60");
    s.Line("until PlayControlButton 120").Line("expect missing AlertObject/LoadingAlert").Shot("movie");
    // A frame decoded just before the pause may still reach the sphere: the first picture is
    // taken a while after it.
    s.LookAtTheBar().Press("PlayControlButton").Line("wait 2").Shot("movie-paused-a");
    s.Line("wait 1").Shot("movie-paused-b");
    s.Press("BackButton").List("ContentList");

    // The slideshow deleted, and back to the menu.
    s.Press(Card(1, "DeleteButton")).Line("until AlertObject/DeleteAlert 30").Shot("delete-alert");
    s.Press("AlertObject/DeleteAlert/OKButton").Line("expect missing AlertObject/DeleteAlert");
    s.Line("expect missing " + Card(1, "DeleteButton")).Line("expect exists " + Card(2, "DeleteButton"));
    s.Press("BackBtn").Line("until scene Menu 60").Line("expect scene Menu").Shot("menu-again");
    if (stereo) s.Line("expect log XR stopped.");
    s.Line("quit");
    return s.Text();
}

// Pixel measures of a screenshot, over the rectangle [x0, x1) × [y0, y1) in fractions of it.
struct Region {
    float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

double Share(const PixelImage& image, Region r, const std::function<bool(int, int, int)>& test) {
    const int x0 = static_cast<int>(r.x0 * image.width), x1 = static_cast<int>(r.x1 * image.width);
    const int y0 = static_cast<int>(r.y0 * image.height), y1 = static_cast<int>(r.y1 * image.height);
    long hits = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x, ++all) {
            const std::uint8_t* p = image.Pixel(x, y);
            hits += test(p[0], p[1], p[2]);
        }
    }
    return all ? static_cast<double>(hits) / static_cast<double>(all) : 0.0;
}

// Photos and thumbnails: skies, grounds, hills; none of the app's own navy, grey and blue.
bool Warm(int r, int g, int b) { return r > b + 30 || g > b + 30; }
bool Dark(int r, int g, int b) { return r < 24 && g < 24 && b < 24; }

struct Mean {
    double r = 0, g = 0, b = 0;
    double DistanceTo(const Mean& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

Mean MeanOf(const PixelImage& image, Region rg) {
    Mean m;
    const int x0 = static_cast<int>(rg.x0 * image.width), x1 = static_cast<int>(rg.x1 * image.width);
    const int y0 = static_cast<int>(rg.y0 * image.height), y1 = static_cast<int>(rg.y1 * image.height);
    const double n = static_cast<double>(x1 - x0) * (y1 - y0);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            m.r += p[0] / n;
            m.g += p[1] / n;
            m.b += p[2] / n;
        }
    }
    return m;
}

class Journey : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        mStereo = GetParam();
        mShots = test::BuildArtifact(std::string("screenshots/journey-") + (mStereo ? "stereo" : "handheld"));
        fs::remove_all(mShots);
        fs::create_directories(mShots);
    }

    test::ProcessResult Run() {
        // The small demo content keeps the run quick; the journey is the same with the full one.
        if (EnvOr("VR360_JOURNEY_CONTENT", "small") == "small") setenv("VR360_DEMO_CONTENT_SIZE", "small", 1);
        const fs::path script = mData.Path() / "journey.txt";
        std::ofstream(script) << JourneyText(mStereo, mShots);
        auto run = test::RunProcess(test::BuildArtifact("src/vr360"),
                                    {"--demo", "--offscreen", "--fixed-step", "--window", EnvOr("VR360_JOURNEY_WINDOW", "480x270"),
                                     "--data-dir", mData.Path().string(), "--script", script.string()},
                                    600);
        unsetenv("VR360_DEMO_CONTENT_SIZE");
        return run;
    }

    PixelImage Shot(const std::string& name) {
        const fs::path file = mShots / (name + ".png");
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::optional<PixelImage> image = DecodeImage(bytes, 1 << 14);
        EXPECT_TRUE(image) << "no screenshot " << file;
        return image ? std::move(*image) : PixelImage{};
    }

    // Where the picture is: the whole window by hand, each eye in the viewer (`middle`: the
    // middle of each eye, inside its lens outline).
    std::vector<Region> Views(bool middle = true) const {
        if (!mStereo) return {Region{0.05f, 0.05f, 0.95f, 0.95f}};
        if (middle) return {Region{0.1f, 0.3f, 0.4f, 0.7f}, Region{0.6f, 0.3f, 0.9f, 0.7f}};
        return {Region{0.0f, 0.1f, 0.5f, 0.9f}, Region{0.5f, 0.1f, 1.0f, 0.9f}};
    }

    // The sphere shows a photo or a movie frame: no black, colours of the demo pictures.
    void ExpectSphereShows(const std::string& name) {
        SCOPED_TRACE(name);
        const PixelImage image = Shot(name);
        if (image.IsEmpty()) return;
        for (const Region& view : Views()) {
            EXPECT_LT(Share(image, view, Dark), 0.05) << "black on the sphere";
            const Mean m = MeanOf(image, view);
            EXPECT_GT(m.r + m.g + m.b, 3 * 40.0) << "a dark sphere";
        }
    }

    // A list with its thumbnails: the cards' pictures make up a fair share of each view (in a
    // 480x270 viewer about 1% of an eye's region: its square eyes show the page low and small;
    // a page without its pictures has next to none).
    void ExpectThumbnails(const std::string& name) {
        SCOPED_TRACE(name);
        const PixelImage image = Shot(name);
        if (image.IsEmpty()) return;
        for (const Region& view : Views(false)) {
            EXPECT_GT(Share(image, view, Warm), 0.005) << "no thumbnail drawn";
            EXPECT_LT(Share(image, view, Warm), 0.5) << "no list";
        }
    }

    double Difference(const std::string& a, const std::string& b) {
        const PixelImage first = Shot(a), second = Shot(b);
        if (first.IsEmpty() || second.IsEmpty()) return -1;
        double most = 0;
        for (const Region& view : Views()) most = std::max(most, MeanOf(first, view).DistanceTo(MeanOf(second, view)));
        return most;
    }

    // The share of pixels that differ clearly between two screenshots.
    double ChangedShare(const std::string& a, const std::string& b) {
        const PixelImage first = Shot(a), second = Shot(b);
        if (first.IsEmpty() || first.width != second.width || first.height != second.height) return 1.0;
        long changed = 0;
        for (int y = 0; y < first.height; ++y) {
            for (int x = 0; x < first.width; ++x) {
                const std::uint8_t *p = first.Pixel(x, y), *q = second.Pixel(x, y);
                changed += std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24;
            }
        }
        return static_cast<double>(changed) / (static_cast<double>(first.width) * first.height);
    }

    bool mStereo = false;
    fs::path mShots;
    test::TempDir mData;
};

TEST_P(Journey, MenuToEveryPlayerAndBack) {
    const auto run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The menu, at the start and at the end (no eyes: the menu is the phone's screen).
    for (const char* name : {"menu", "menu-again"}) {
        const PixelImage image = Shot(name);
        EXPECT_GT(Share(image, Region{}, [](int r, int, int b) { return b > r + 100; }), 0.005) << name << ": no blue of the controls";
    }
    for (const char* name : {"channels", "contents-page-2", "start-here"}) ExpectThumbnails(name);
    for (const char* name : {"slideshow-1", "slideshow-2", "slideshow-playing", "tour-1", "tour-2", "movie", "movie-paused-a"})
        ExpectSphereShows(name);

    // A step shows the next photo (the sunrise's dark rocks, then the lighthouse's blue sea), a
    // hotspot another place (the market's brown paving, then the fountain court's grey-green).
    EXPECT_GT(Difference("slideshow-1", "slideshow-2"), 30.0) << "the step showed the same photo";
    EXPECT_GT(Difference("tour-1", "tour-2"), 30.0) << "the hotspot led nowhere";
    // A paused movie stands still.
    EXPECT_LT(ChangedShare("movie-paused-a", "movie-paused-b"), 0.0005) << "the movie moved while paused; the app said:\n" << run.output;

    // The slideshow's package is gone again; the tour's stays.
    EXPECT_FALSE(fs::exists(mData.Path() / "Downlords" / "102"));
    EXPECT_TRUE(fs::is_regular_file(mData.Path() / "Downlords" / "103" / "old-town-tour" / "tour-square.json"));
}

INSTANTIATE_TEST_SUITE_P(Modes, Journey, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Goggles" : "HandHeld"); });

}  // namespace
}  // namespace vr360
