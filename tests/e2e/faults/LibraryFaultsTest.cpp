// The fault table through the real vr360 binary: `vr360 channels`, `vr360 contents` and
// `vr360 install` against a scripted loopback peer exit non-zero on every broken reply and
// install nothing (an earlier install stays whole); the app quit while a package drips in
// exits promptly and leaves nothing that counts as installed. The rows that need the
// shortened limits (a drip, a peer that never answers) run in the scene suite, where the
// limits can be set; here the binary keeps its own.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/PixelImage.h"
#include "engine/storage/Settings.h"
#include "support/FaultRows.h"
#include "support/MediaFiles.h"
#include "support/PackageFixtures.h"
#include "support/RunProcess.h"
#include "support/ScriptedPeer.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::FaultRow;
using test::ScriptedPeer;

constexpr const char* kToken = "sig=token1";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LibraryFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data.Path() / "Downlords" / "keep");
        std::ofstream(data.Path() / "Downlords" / "keep" / "movie.mp4") << "an earlier install";
        test::WriteZip(scratch.Path() / "show.zip", {{"show/Slideshow.json", "[]"}});
        goodZip = ReadAll(scratch.Path() / "show.zip");
        peer.SetReplyFor("/api/channels", ScriptedPeer::Whole(ScriptedPeer::Http(200, Channels())));
        peer.SetReplyFor("/api/contents", ScriptedPeer::Whole(ScriptedPeer::Http(200, Contents())));
        peer.SetReplyFor("/api/blobsas", ScriptedPeer::Whole(ScriptedPeer::Http(200, TokenReply())));
        peer.SetReplyFor("/pkg/show.zip", ScriptedPeer::Whole(ScriptedPeer::Http(200, goodZip, {}, "application/zip")));
    }

    static std::string Channels() {
        return R"({"status":"OK","channels":[{"channel_id":"7","title":"Seven","disp_order":"1"}]})";
    }
    std::string Contents() const {
        nlohmann::json content = {{"content_id", "s1"},       {"channel_id", "7"},  {"title", "Show"},
                                  {"play_type", "slideshow"}, {"container", "box"}, {"disp_order", "1"},
                                  {"download_url", peer.BaseUrl() + "pkg/show.zip"}};
        nlohmann::json movie = {{"content_id", "v1"},   {"channel_id", "7"},  {"title", "Movie"},
                                {"play_type", "video"}, {"container", "box"}, {"disp_order", "2"},
                                {"download_url", peer.BaseUrl() + "pkg/movie.mp4"}};
        nlohmann::json photo = {{"content_id", "p1"},     {"channel_id", "7"},  {"title", "Photo"},
                                {"play_type", "picture"}, {"container", "box"}, {"disp_order", "3"},
                                {"download_url", peer.BaseUrl() + "pkg/pano.png"}};
        return nlohmann::json{{"status", "OK"}, {"contents", nlohmann::json::array({content, movie, photo})}}.dump();
    }
    static std::string TokenReply() { return std::string(R"({"status":"OK","token":")") + kToken + "\"}"; }

    test::ProcessResult Run(std::vector<std::string> args, int timeoutSeconds = 30) {
        args.insert(args.end(), {"--data-dir", data.Path().string(), "--backend", peer.BaseUrl(), "--app-key", "Key"});
        return test::RunProcess(test::BuildArtifact("src/vr360"), args, timeoutSeconds);
    }
    std::set<std::string> Downlords() const {
        std::set<std::string> names;
        std::error_code ec;
        for (auto it = fs::directory_iterator(data.Path() / "Downlords", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            names.insert(it->path().filename().string());
        return names;
    }
    void ExpectOnlyTheEarlierInstall() {
        EXPECT_EQ(Downlords(), std::set<std::string>{"keep"});
        EXPECT_EQ(ReadAll(data.Path() / "Downlords" / "keep" / "movie.mp4"), "an earlier install");
    }

    ScriptedPeer peer;
    ScriptedPeer other{"127.0.0.2"};
    test::TempDir data;
    test::TempDir scratch;
    std::string goodZip;
};

// The rows the binary meets within its own limits (a drip and a silent peer would take the
// 60 s of a REST request; the scene suite runs them with shortened limits).
bool RunsHere(const FaultRow& row) {
    const std::string name = row.name;
    return name != "Drip" && name != "AcceptAndNeverAnswer";
}

TEST_F(LibraryFaultsTest, ChannelsAndContentsExitNonZeroOnEveryBrokenReply) {
    ASSERT_EQ(Run({"channels"}).exitCode, 0);
    ASSERT_EQ(Run({"contents", "7"}).exitCode, 0);
    other.SetReply(ScriptedPeer::Whole(ScriptedPeer::Http(200, Channels())));
    for (const FaultRow& row : test::FaultRows()) {
        if (!RunsHere(row)) continue;
        SCOPED_TRACE(row.name);
        peer.SetReplyFor("/api/channels", row.reply("/api/channels", other.BaseUrl(), Channels()));
        peer.SetReplyFor("/api/contents", row.reply("/api/contents?channel_id=7", other.BaseUrl(), Contents()));
        const test::ProcessResult channels = Run({"channels"});
        EXPECT_EQ(channels.exitCode, 1) << channels.output;
        const test::ProcessResult contents = Run({"contents", "7", "--json"});
        EXPECT_EQ(contents.exitCode, 1) << contents.output;
    }
    EXPECT_EQ(other.RequestCount(), 0u) << "a request with the application key went to another host";
    ExpectOnlyTheEarlierInstall();
}

TEST_F(LibraryFaultsTest, InstallExitsNonZeroAndInstallsNothingOnEveryBrokenPackage) {
    other.SetReply(ScriptedPeer::Whole(ScriptedPeer::Http(200, goodZip, {}, "application/zip")));
    std::vector<FaultRow> rows = test::FaultRows();
    for (FaultRow& row : test::NotAZipRows()) rows.push_back(std::move(row));
    for (const FaultRow& row : rows) {
        if (!RunsHere(row)) continue;
        SCOPED_TRACE(row.name);
        peer.SetReplyFor("/pkg/show.zip", row.reply("/pkg/show.zip?" + std::string(kToken), other.BaseUrl(), goodZip));
        const test::ProcessResult r = Run({"install", "s1", "--channel", "7"});
        if (row.redirectElsewhere) {
            // Plain downloads follow a CDN's redirect.
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_TRUE(fs::is_regular_file(data.Path() / "Downlords" / "s1" / "show" / "Slideshow.json"));
            fs::remove_all(data.Path() / "Downlords" / "s1");
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.output;
        ExpectOnlyTheEarlierInstall();
        // A row that installed must not make the next one meet "already installed".
        fs::remove_all(data.Path() / "Downlords" / "s1");
    }
}

// A movie and a single photo (a tour's package that is no zip) are stored as they come: a
// well-formed 200 reply that is neither (a captive portal's page, a JSON error, an empty or a
// random body) makes `vr360 install` exit 1 with nothing installed, where the file itself
// installs.
TEST_F(LibraryFaultsTest, InstallOfAFileStoredAsItComesAnsweredWithAPageThatIsNoneExitsNonZero) {
    ASSERT_TRUE(test::MakeTestMovie(scratch.Path() / "movie.mp4", 0.4));
    PixelImage image;
    image.width = 8;
    image.height = 4;
    image.rgba.assign(8 * 4 * 4, 90);
    const std::vector<std::uint8_t> png = EncodePng(image);
    struct Stored {
        const char* id;
        const char* file;
        std::string bytes;
        const char* type;
    };
    const std::vector<Stored> stored{{"v1", "movie.mp4", ReadAll(scratch.Path() / "movie.mp4"), "video/mp4"},
                                     {"p1", "pano.png", std::string(png.begin(), png.end()), "image/png"}};
    std::vector<FaultRow> rows;
    for (FaultRow& row : test::FaultRows()) {
        const std::string name = row.name;
        if (name == "Html" || name == "EmptyBody" || name == "BinaryBody" || name == "StatusIsNotOk") rows.push_back(std::move(row));
    }
    for (FaultRow& row : test::InPlaceOfAFileRows()) rows.push_back(std::move(row));
    for (const Stored& file : stored) {
        SCOPED_TRACE(file.file);
        const std::string path = std::string("/pkg/") + file.file;
        for (const FaultRow& row : rows) {
            SCOPED_TRACE(row.name);
            peer.SetReplyFor(path, row.reply(path + "?" + std::string(kToken), other.BaseUrl(), file.bytes));
            const test::ProcessResult r = Run({"install", file.id, "--channel", "7"});
            EXPECT_EQ(r.exitCode, 1) << r.output;
            ExpectOnlyTheEarlierInstall();
            fs::remove_all(data.Path() / "Downlords" / file.id);
        }
        peer.SetReplyFor(path, ScriptedPeer::Whole(ScriptedPeer::Http(200, file.bytes, {}, file.type)));
        const test::ProcessResult r = Run({"install", file.id, "--channel", "7"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(ReadAll(data.Path() / "Downlords" / file.id / file.file), file.bytes);
        fs::remove_all(data.Path() / "Downlords" / file.id);
    }
}

// A token request that fails ends the install at once (the command has no user to cancel it).
TEST_F(LibraryFaultsTest, InstallEndsPromptlyWhenTheTokenRequestFails) {
    for (const FaultRow& row : test::FaultRows()) {
        const std::string name = row.name;
        if (name != "Status500" && name != "Html" && name != "StatusIsNotOk" && name != "CutAtHalf") continue;
        SCOPED_TRACE(name);
        peer.SetReplyFor("/api/blobsas", row.reply("/api/blobsas?cn=box&am=60000", other.BaseUrl(), TokenReply()));
        const auto start = std::chrono::steady_clock::now();
        const test::ProcessResult r = Run({"install", "s1", "--channel", "7"}, 120);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << r.output;
        EXPECT_EQ(peer.Targets().back().rfind("/api/blobsas", 0), 0u) << "no package request without a token";
        ExpectOnlyTheEarlierInstall();
    }
}

// The app quit while a package drips in: it exits at once and cleanly, nothing counts as
// installed, and the next command sweeps what the install left.
TEST_F(LibraryFaultsTest, QuittingTheAppMidTransferExitsPromptlyAndInstallsNothing) {
    peer.SetReplyFor("/pkg/show.zip", ScriptedPeer::DripBody(goodZip, std::chrono::milliseconds(100), "application/zip"));
    Settings stored(data.Path() / "settings.json");
    for (const char* key : {"IsStart", "GogglesMode", "GyroMode", "VRMode"}) stored.SetInt(key, 0);
    stored.SetInt("IsStart", 1);
    ASSERT_TRUE(stored.Save());
    const fs::path script = scratch.Path() / "script.txt";
    std::ofstream(script) << R"(click StartBtn
until scene ChannelList
until ListItem
tap ListItem[0]/ListItemBackgroundGradation/Thumbnail
until scene ContentList
until ListItem
tap ListItem[0]/ListItemBackgroundGradation/ContentDLButton
until AlertObject/DownloadPopup
wait 1
quit
)";
    const auto start = std::chrono::steady_clock::now();
    const test::ProcessResult r = Run({"--offscreen", "--fixed-step", "--script", script.string()}, 60);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(peer.RequestCount() >= 4) << "the package was being fetched";
    EXPECT_EQ(peer.Targets().back(), "/pkg/show.zip?" + std::string(kToken));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "the app took long to quit";
    EXPECT_FALSE(fs::exists(data.Path() / "Downlords" / "s1"));
    const test::ProcessResult installed = Run({"installed"});
    EXPECT_EQ(installed.exitCode, 0) << installed.output;
    ExpectOnlyTheEarlierInstall();
}

}  // namespace
}  // namespace vr360
