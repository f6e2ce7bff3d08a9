// The content's layout in the photo players and the movie player, as a user sees it: a
// top-bottom or side-by-side stereo picture whose eyes differ (each eye's picture has its own
// colours, one above the horizon and one below) shows each eye its own half in the viewer, the
// right way up and not swapped, and hand-held the left eye's; a 180° picture covers the front half
// of the sphere, its edges at the sides, and looking back shows the dark background.

#include <memory>
#include <string>

#include "core/AppObject.h"
#include "core/ContentLayout.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/EulerAngles.h"
#include "engine/scene/Scene.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "players/BasePlayerScene.h"
#include "players/MovieOpening.h"
#include "scenes/SceneBuilders.h"
#include "server/demo/MovieEncoder.h"
#include "service/ContentDto.h"
#include "support/PhotoPackage.h"
#include "support/RenderTestSupport.h"
#include "support/RunProcess.h"

namespace vr360::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each eye's picture: its upper half in one colour, its lower half in another.
struct EyeColours {
    glm::ivec3 up, down;
};
constexpr EyeColours kLeft{{230, 30, 30}, {230, 210, 30}};    // red over yellow
constexpr EyeColours kRight{{30, 30, 230}, {30, 210, 210}};   // blue over cyan
constexpr glm::ivec3 kEdge{240, 240, 240};                    // a 180° picture's right eighth

// The nearest of the four eye colours, the edge colour and black; -1 when none is near.
// 0..3: left up, left down, right up, right down; 4 edge; 5 black.
int ColourIndex(glm::ivec3 p) {
    const glm::ivec3 all[] = {kLeft.up, kLeft.down, kRight.up, kRight.down, kEdge, {0, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        const glm::ivec3 d = glm::abs(p - all[i]);
        if (d.r < 50 && d.g < 50 && d.b < 50) return i;
    }
    return -1;
}
const char* ColourName(int index) {
    static const char* names[] = {"left eye's upper", "left eye's lower", "right eye's upper", "right eye's lower",
                                  "edge", "black"};
    return index >= 0 && index < 6 ? names[index] : "none of them";
}

// A frame of `layout` with each eye's picture EyeWidth × EyeHeight; a 180° eye's right eighth
// is in the edge colour (so the picture's right edge can be told from the middle).
PixelImage LayoutPicture(const ContentLayout& layout, int eyeWidth) {
    const int eyeHeight = eyeWidth / layout.EyeAspect();
    PixelImage image;
    image.width = eyeWidth * layout.EyesAcross();
    image.height = eyeHeight * layout.EyesDown();
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 255);
    const auto paint = [&](const EyeRegion& region, const EyeColours& colours) {
        const int x0 = static_cast<int>(region.u * image.width), y0 = static_cast<int>(region.v * image.height);
        for (int y = 0; y < eyeHeight; ++y) {
            for (int x = 0; x < eyeWidth; ++x) {
                glm::ivec3 c = y < eyeHeight / 2 ? colours.up : colours.down;
                if (layout.coverage == SphereCoverage::Front180 && x >= eyeWidth * 7 / 8) c = kEdge;
                std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y0 + y) * image.width + x0 + x) * 4];
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
            }
        }
    };
    paint(layout.LeftEye(), kLeft);
    if (layout.stereo != StereoLayout::Mono) paint(layout.RightEye(), kRight);
    return image;
}

struct Case {
    const char* name;
    const char* stereoscopic;
    const char* dimentionType;
    ContentLayout layout;
    const std::string* player;  // the scene name
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StereoLayoutRenderTest : public RenderTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterAllScenes(E().Scenes());
    }
    void TearDown() override {
        mStereo.reset();
        RenderTest::TearDown();
    }
    void SelectContent(const Case& c) {
        auto content = std::make_shared<ContentDto>();
        content->SetContentID("77");
        content->SetStereoscopic(c.stereoscopic);
        content->SetDimentionType(c.dimentionType);
        AppObject::selectedContentDto() = content;
    }
    void SetViewer(bool stereo) {
        for (const std::string& key : {Constants::GOGGLES_MODE, Constants::GYRO_MODE, Constants::VR_MODE}) {
            E().GetSettings().SetInt(key, stereo ? 1 : 0);
        }
        if (stereo && !mStereo) mStereo = std::make_unique<StereoRenderer>(G());
    }
    // Opens the case's photo player, in the viewer or hand-held, on a one-photo package of the
    // case's test picture, once the photo is in place.
    bool OpenPhotoPlayer(const Case& c, bool stereo) {
        SetViewer(stereo);
        SelectContent(c);
        PhotoPackage package(mDataDir.Path() / "Downlords" / "77" / "pkg");
        package.WriteBytes("p1.png", EncodePng(LayoutPicture(c.layout, 256)));
        package.Write("Slideshow.json", R"([{"img":[{"fileName":"p1.png","orderNumber":1}]}])");
        AppObject::movieURL() = package.Dir().string();
        LoadAndRun(*c.player);
        auto* player = S().FindComponent<BasePlayerScene>();
        if (!player || !RunUntil([player] { return player->FirstPhotoSettled() && !player->PhotoBusy(); })) return false;
        RunFrames(10);
        return !stereo || XrDisplay::Current().IsStereoRunning();
    }
    // Turns the view: the head in the viewer, the camera hand-held.
    void Look(bool stereo, float pitch, float heading) {
        if (stereo) {
            HeadTracking::Current().Hold(QuatFromEulerDegrees({pitch, heading, 0.0f}));
        } else {
            S().Find("Main Camera")->GetTransform().SetLocalEulerAngles({pitch, heading, 0.0f});
        }
        RunFrames(3);
    }
    // The colours a little above and below the middle of each eye's view (hand-held: one view).
    struct EyeView {
        int up, down;
    };
    std::vector<EyeView> Views(bool stereo, const std::string& screenshot) {
        const PixelImage image = Capture();
        KeepScreenshot(image, screenshot);
        const int above = kHeight / 2 - kHeight / 8, below = kHeight / 2 + kHeight / 8;
        if (!stereo) return {{ColourIndex(PixelAt(image, kWidth / 2, above)), ColourIndex(PixelAt(image, kWidth / 2, below))}};
        const float lensShift = XrDisplay::Current().CurrentProfile().interLensDistanceMeters * 0.5f /
                                StereoRenderer::kAssumedScreenWidthMeters * kWidth;
        std::vector<EyeView> views;
        for (const float x : {kWidth * 0.5f - lensShift, kWidth * 0.5f + lensShift}) {
            views.push_back({ColourIndex(PixelAt(image, static_cast<int>(x), above)),
                             ColourIndex(PixelAt(image, static_cast<int>(x), below))});
        }
        return views;
    }
    std::unique_ptr<StereoRenderer> mStereo;
};

void ExpectEye(const std::vector<int>& seen, int up, int down, const char* which) {
    EXPECT_EQ(seen[0], up) << which << " above the horizon sees the " << ColourName(seen[0]) << " colour";
    EXPECT_EQ(seen[1], down) << which << " below the horizon sees the " << ColourName(seen[1]) << " colour";
}

const Case kStereoCases[] = {
    {"TopBottomSlideshow", "top-bottom", "360", {StereoLayout::TopBottom, SphereCoverage::Full360},
     &Constants::SCENE_NAME_SLIDESHOW_PLAYER},
    {"SideBySideSlideshow", "side-by-side", "360", {StereoLayout::SideBySide, SphereCoverage::Full360},
     &Constants::SCENE_NAME_SLIDESHOW_PLAYER},
    {"TopBottomTour", "top-bottom", "", {StereoLayout::TopBottom, SphereCoverage::Full360},
     &Constants::SCENE_NAME_VIRTUALTOUR_PLAYER},
    {"SideBySide180Slideshow", "side-by-side", "180", {StereoLayout::SideBySide, SphereCoverage::Front180},
     &Constants::SCENE_NAME_SLIDESHOW_PLAYER},
};

class StereoPhotoTest : public StereoLayoutRenderTest {};

TEST_P(StereoPhotoTest, EachEyeSeesItsOwnHalfUprightInTheViewer) {
    const Case& c = GetParam();
    ASSERT_TRUE(OpenPhotoPlayer(c, true));
    Look(true, 0.0f, 0.0f);
    const auto views = Views(true, std::string("layout-viewer-") + c.name);
    ASSERT_EQ(views.size(), 2u);
    ExpectEye({views[0].up, views[0].down}, 0, 1, "the left eye");
    ExpectEye({views[1].up, views[1].down}, 2, 3, "the right eye");
}

TEST_P(StereoPhotoTest, HandHeldShowsTheLeftEyesHalf) {
    const Case& c = GetParam();
    ASSERT_TRUE(OpenPhotoPlayer(c, false));
    Look(false, 0.0f, 0.0f);
    const auto views = Views(false, std::string("layout-handheld-") + c.name);
    ExpectEye({views[0].up, views[0].down}, 0, 1, "the view");
}

INSTANTIATE_TEST_SUITE_P(Layouts, StereoPhotoTest, ::testing::ValuesIn(kStereoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hand-held and in the viewer: the picture's right edge lies at the right side (heading 90),
// its middle ahead; behind, and a little past each side, the view is dark; the bar stays.
class Front180Test : public StereoLayoutRenderTest {};

TEST_P(Front180Test, A180PictureCoversTheFrontHalfAndTheBackIsDark) {
    const Case& c = GetParam();
    const bool stereo = c.layout.stereo != StereoLayout::Mono;
    ASSERT_TRUE(OpenPhotoPlayer(c, stereo));
    struct Sight {
        float heading;
        int colour;  // above the horizon, in every eye: the left eye's upper colour ahead
    };
    const Sight sights[] = {{0.0f, 0}, {-70.0f, 0}, {84.0f, 4}, {180.0f, 5}, {-115.0f, 5}, {115.0f, 5}};
    for (const Sight& sight : sights) {
        SCOPED_TRACE("heading " + std::to_string(sight.heading));
        Look(stereo, 0.0f, sight.heading);
        const auto views = Views(stereo, "layout-180-" + std::string(c.name) + "-" + std::to_string(static_cast<int>(sight.heading)));
        for (std::size_t eye = 0; eye < views.size(); ++eye) {
            // The right eye sees its own colour where the left sees the left eye's.
            const int expected = eye == 1 && sight.colour == 0 ? 2 : sight.colour;
            EXPECT_EQ(views[eye].up, expected) << "eye " << eye << " sees the " << ColourName(views[eye].up) << " colour";
        }
    }
    EXPECT_NE(S().Find("BottomControl"), nullptr);
}

const Case k180Cases[] = {
    {"HandHeldMono", "0", "180", {StereoLayout::Mono, SphereCoverage::Front180}, &Constants::SCENE_NAME_SLIDESHOW_PLAYER},
    {"ViewerSideBySide", "side-by-side", "180", {StereoLayout::SideBySide, SphereCoverage::Front180},
     &Constants::SCENE_NAME_SLIDESHOW_PLAYER},
};
INSTANTIATE_TEST_SUITE_P(Layouts, Front180Test, ::testing::ValuesIn(k180Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown value plays as mono 360: the whole picture once round the sphere.
TEST_F(StereoLayoutRenderTest, AnUnknownLayoutPlaysAsMono360) {
    const Case c{"Unknown", "anaglyph", "720", {StereoLayout::TopBottom, SphereCoverage::Full360},
                 &Constants::SCENE_NAME_SLIDESHOW_PLAYER};
    Log::ClearHistory();
    ASSERT_TRUE(OpenPhotoPlayer(c, true));
    Look(true, 0.0f, 0.0f);
    int lines = 0;
    for (const std::string& line : Log::History()) {
        if (line.find("it plays as mono 360") == std::string::npos) continue;
        ++lines;
        EXPECT_NE(line.find("stereoscopic \"anaglyph\""), std::string::npos) << line;
        EXPECT_NE(line.find("dimention_type \"720\""), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 1) << "one line names both values";
    // The whole top-bottom frame on the sphere: just above the horizon is the left eye's lower
    // part, just below it the right eye's upper part, the same in both eyes.
    for (const EyeView& view : Views(true, "layout-unknown")) {
        EXPECT_EQ(view.up, 1) << ColourName(view.up);
        EXPECT_EQ(view.down, 2) << ColourName(view.down);
    }
}

bool LoggedLine(const std::string& part) {
    for (const std::string& line : Log::History())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// The movie player: a stereo movie, each eye its own half in the viewer.
class StereoMovieTest : public StereoLayoutRenderTest {
protected:
    fs::path MovieDir() {
        const fs::path dir = mDataDir.Path() / Constants::CONTENTS_DIR / "77";
        fs::create_directories(dir);
        return dir;
    }
    // One second of `layout`'s test picture as an H.264 MP4 by the demo's encoder; with
    // `metadata`, the file states that layout in its st3d and sv3d boxes.
    fs::path WriteMp4(const ContentLayout& layout, bool metadata) {
        const PixelImage picture = LayoutPicture(layout, 256);
        server::demo::Raster raster(picture.width, picture.height);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
                raster.Set(x, y, {p[0], p[1], p[2]});
            }
        std::string error;
        const std::optional<server::demo::YuvImage> yuv = server::demo::ToYuv420(raster, error);
        EXPECT_TRUE(yuv) << error;
        const fs::path file = MovieDir() / "movie.mp4";
        const server::demo::MovieSettings settings{picture.width, picture.height, 25, 25};
        const auto paint = [&](int, server::demo::YuvFrame& frame) { server::demo::BlitYuv(frame, *yuv, 0, 0); };
        EXPECT_TRUE(server::demo::EncodeMp4(file, settings, paint, {}, error, metadata ? std::optional(layout) : std::nullopt))
            << error;
        return file;
    }
    // The same picture as Matroska by ffmpeg, its StereoMode `mode`.
    fs::path WriteMatroska(const ContentLayout& layout, const std::string& mode) {
        const fs::path dir = MovieDir();
        EXPECT_TRUE(WritePngFile(dir / "frame.png", LayoutPicture(layout, 256)));
        const ProcessResult made = RunProcess(
            "/usr/bin/ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-loop", "1", "-i", (dir / "frame.png").string(), "-t",
                                "1", "-r", "25", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-metadata:s:v:0", "stereo_mode=" + mode,
                                (dir / "movie.mkv").string()});
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return dir / "movie.mkv";
    }
    // Plays `movie` as the case's content in the viewer, once its first frame is on screen.
    bool PlayMovie(const Case& c, const fs::path& movie) {
        SetViewer(true);
        SelectContent(c);
        AppObject::movieURL() = "file://" + movie.string();
        LoadAndRun(*c.player);
        auto* player = S().FindComponent<VideoPlayer>();
        if (!player) return false;
        if (!RunUntilReal([player] { return player->HasFirstFrame() || !player->LastError().empty(); }, 30.0)) {
            ADD_FAILURE() << "no first frame";
            return false;
        }
        EXPECT_TRUE(player->HasFirstFrame()) << player->LastError();
        RunFrames(5);
        return player->HasFirstFrame() && XrDisplay::Current().IsStereoRunning();
    }
    void ExpectEachEyeItsOwnHalf(const std::string& screenshot) {
        Look(true, 0.0f, 0.0f);
        const auto views = Views(true, screenshot);
        ExpectEye({views[0].up, views[0].down}, 0, 1, "the left eye");
        ExpectEye({views[1].up, views[1].down}, 2, 3, "the right eye");
    }
};

TEST_F(StereoMovieTest, ATopBottomMovieShowsEachEyeItsOwnHalf) {
    const Case c{"TopBottomMovie", "top-bottom", "360", {StereoLayout::TopBottom, SphereCoverage::Full360},
                 &Constants::SCENE_NAME_MOVIE_PLAYER};
    ASSERT_TRUE(PlayMovie(c, WriteMatroska(c.layout, "mono")));
    ExpectEachEyeItsOwnHalf("layout-movie-top-bottom");
}

// A record that leaves its layout empty plays as the movie's own metadata says: MP4's st3d and
// sv3d boxes, Matroska's StereoMode (there with the right eye on top).
TEST_F(StereoMovieTest, ARecordLeftEmptyPlaysAsTheMoviesOwnMetadataSays) {
    struct MovieCase {
        const char* name;
        ContentLayout layout;
        const char* matroskaMode;  // none: an MP4 with boxes
    };
    const MovieCase cases[] = {
        {"Mp4TopBottom", {StereoLayout::TopBottom, SphereCoverage::Full360}, nullptr},
        {"MatroskaRightEyeOnTop", {StereoLayout::TopBottom, SphereCoverage::Full360, true}, "bottom_top"},
        {"MatroskaSideBySide", {StereoLayout::SideBySide, SphereCoverage::Full360}, "left_right"},
    };
    for (const MovieCase& m : cases) {
        SCOPED_TRACE(m.name);
        const Case c{m.name, "", "", m.layout, &Constants::SCENE_NAME_MOVIE_PLAYER};
        Log::ClearHistory();
        ASSERT_TRUE(PlayMovie(c, m.matroskaMode ? WriteMatroska(m.layout, m.matroskaMode) : WriteMp4(m.layout, true)));
        ExpectEachEyeItsOwnHalf(std::string("layout-movie-metadata-") + m.name);
        EXPECT_TRUE(LoggedLine("content \"77\": the movie's own metadata gives " + LayoutName(m.layout)));
    }
}

// A 180° side-by-side MP4 whose record says nothing: the sv3d box's bounds put it on the front
// half, each eye its own half; behind, the view is dark.
TEST_F(StereoMovieTest, A180MovieLeftToItsMetadataCoversTheFrontHalf) {
    const Case c{"Metadata180", "", "", {StereoLayout::SideBySide, SphereCoverage::Front180}, &Constants::SCENE_NAME_MOVIE_PLAYER};
    ASSERT_TRUE(PlayMovie(c, WriteMp4(c.layout, true)));
    ExpectEachEyeItsOwnHalf("layout-movie-metadata-180");
    Look(true, 0.0f, 180.0f);
    for (const EyeView& view : Views(true, "layout-movie-metadata-180-behind")) EXPECT_EQ(view.up, 5) << ColourName(view.up);
}

// Where the record states a field, even as "0", it wins over the movie's metadata, also when
// the other field is left to the movie: the whole top-bottom frame plays once round the sphere,
// the same in both eyes.
TEST_F(StereoMovieTest, TheRecordsStatedLayoutWinsOverTheMoviesMetadata) {
    for (const char* dimention : {"360", ""}) {
        SCOPED_TRACE(std::string("dimention_type \"") + dimention + "\"");
        const Case c{"RecordWins", "0", dimention, {StereoLayout::TopBottom, SphereCoverage::Full360},
                     &Constants::SCENE_NAME_MOVIE_PLAYER};
        ASSERT_TRUE(PlayMovie(c, WriteMp4(c.layout, true)));
        const auto* probe = S().FindComponent<MovieOpening>();
        EXPECT_EQ(probe != nullptr, *dimention == '\0') << "only a record that leaves a field empty has the movie probed";
        Look(true, 0.0f, 0.0f);
        for (const EyeView& view : Views(true, "layout-movie-record-wins")) {
            EXPECT_EQ(view.up, 1) << ColourName(view.up);
            EXPECT_EQ(view.down, 2) << ColourName(view.down);
        }
    }
}

}  // namespace
}  // namespace vr360::test
