// Past one machine: two vr360-server replicas behind the nginx configuration that
// `vr360-server nginx-config` writes, with Debian's nginx started by the test on loopback. The
// app's journey goes through nginx while one replica is killed; nginx refuses what the server
// would; the replicas answer alike and take each other's tokens.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "NginxProcess.h"
#include "engine/render/PixelImage.h"
#include "engine/storage/Settings.h"
#include "support/LoopbackSocket.h"
#include "support/MediaFiles.h"
#include "support/PackageFixtures.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::RandomBytes;
using test::ReadAll;

// Puts two server replicas that share one site directory and one secret file behind nginx on a
// loopback port, then judges them from outside. The site is built once for the suite; before a
// test the catalogue is rewritten, both replicas start, the server binary writes an nginx
// configuration naming their ports, and nginx starts on it. That order matters, because the
// configuration needs ports the replicas already hold. The tests drive the result with raw
// sockets, an HTTP client and the app binary, and check replies, nginx's access log and the
// replicas' stderr.
constexpr const char* kSecret = "a shared secret of the replicas, 0123456789";

// Overlapping matches count too, since the search resumes one character after a hit: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// With MSG_NOSIGNAL a peer that has already closed gives an error instead of a SIGPIPE that would
// end the whole test process. The result is dropped, so a failed send is not reported here.
void SendText(int s, const std::string& text) { (void)::send(s, text.data(), text.size(), MSG_NOSIGNAL); }

// The status of GET `target` sent exactly as written (no client normalises it).
int RawGet(int port, const std::string& target, const std::string& headers = "") {
    const int s = test::ConnectLoopback("127.0.0.1", port);
    // 0 is no HTTP status, so a failed connection fails whatever status the caller expects.
    if (s < 0) return 0;
    // `headers` goes in front of the Connection line unchanged, so it must be empty or made of
    // whole lines that each end in \r\n.
    SendText(s, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n");
    const int status = test::ReadStatus(s);
    ::close(s);
    return status;
}

// The status and body of GET `target` sent exactly as written, read until nginx closes.
std::pair<int, std::string> RawReply(int port, const std::string& target) {
    const int s = test::ConnectLoopback("127.0.0.1", port);
    if (s < 0) return {0, ""};
    SendText(s, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string reply;
    char chunk[65536];
    for (ssize_t n; (n = ::recv(s, chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, static_cast<std::size_t>(n));
    ::close(s);
    if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) return {0, ""};
    const auto bodyStart = reply.find("\r\n\r\n");
    return {std::atoi(reply.substr(9, 3).c_str()), bodyStart == std::string::npos ? "" : reply.substr(bodyStart + 4)};
}

void WriteThumbnail(test::TempDir& dir, const std::string& relative, int red) {
    PixelImage image;
    image.width = 64;
    image.height = 32;
    image.rgba.assign(64 * 32 * 4, 255);
    // The buffer holds 64 * 32 * 4 = 8192 bytes, all 255 at first. Stepping by four from 0 touches
    // the red byte alone, so red = 120 makes every pixel (120, 255, 255, 255), still opaque.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] = static_cast<std::uint8_t>(red);
    const auto png = EncodePng(image);
    dir.Write(relative, std::string(png.begin(), png.end()));
}

Json CatalogueJson(bool withSecondThumbnail) {
    Json contents = Json::array();
    contents.push_back({{"content_id", "tour"}, {"channel_id", "1"}, {"title", "A tour"}, {"author", "Studio"},
                        {"summary", "A spherical film."}, {"play_type", "video"}, {"streaming_url", "streams/tour.mp4"},
                        {"download_url", "pkgs/tour.mp4"}, {"container", "tours"}, {"thumbnail_url", "thumbs/tour.png"},
                        {"disp_order", "1"}});
    contents.push_back({{"content_id", "other"}, {"channel_id", "1"}, {"title", "Another"}, {"play_type", "video"},
                        {"download_url", "pkgs/other.mp4"}, {"container", "others"},
                        {"thumbnail_url", withSecondThumbnail ? "thumbs/other.png" : "thumbs/tour.png"},
                        {"disp_order", "2"}});
    contents.push_back({{"content_id", "live"}, {"channel_id", "1"}, {"title", "Live"}, {"play_type", "video"},
                        {"streaming_url", "live/master.m3u8"}, {"thumbnail_url", "thumbs/tour.png"}, {"disp_order", "3"}});
    Json channels = Json::array();
    channels.push_back({{"channel_id", "1"}, {"title", "Tours"}, {"summary", "Films and tours"},
                        {"thumbnail_url", "thumbs/channel.png"}, {"disp_order", "1"}, {"contents", contents}});
    return Json{{"channels", channels}};
}

class ScaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site = new test::TempDir();
        WriteThumbnail(*site, "thumbs/channel.png", 200);
        WriteThumbnail(*site, "thumbs/tour.png", 120);
        WriteThumbnail(*site, "thumbs/other.png", 60);
        fs::create_directories(site->Path() / "streams");
        movieMade = test::MakeTestMovie(site->Path() / "streams" / "tour.mp4", 2.0) && test::MakeTestHls(site->Path() / "live", 3.0);
        site->Write("pkgs/tour.mp4", test::MovieBytes(RandomBytes(3'000'000, 1)));
        site->Write("pkgs/other.mp4", test::MovieBytes(RandomBytes(1000, 2)));
        site->Write("unlisted.png", "not in the catalogue");
        site->Write("catalogue.json", CatalogueJson(true).dump());
        site->Write("secret", kSecret);
        ::chmod((site->Path() / "secret").c_str(), 0600);
    }
    static void TearDownTestSuite() {
        delete site;
        site = nullptr;
    }

    void SetUp() override {
        // An assertion that fails in SetUp also keeps the test body from running.
        ASSERT_TRUE(movieMade) << "ffmpeg could not make the test movie";
        // The refusal test renames a reduced catalogue over this file. Without the rewrite, a test
        // that runs after it would start with thumbs/other.png unnamed.
        site->Write("catalogue.json", CatalogueJson(true).dump());
        const std::vector<std::string> args = {"--token-secret-file", (site->Path() / "secret").string(),
                                               "--trusted-proxy", "127.0.0.1"};
        // The replicas come before the loop below because GenerateConfig reads their ports.
        ASSERT_TRUE(replicaA.Start(site->Path(), args)) << replicaA.Error();
        ASSERT_TRUE(replicaB.Start(site->Path(), args)) << replicaB.Error();
        // A skip in SetUp leaves out the whole body, including the checks that talk to a replica
        // directly.
        if (test::NginxProcess::BinaryPath().empty()) GTEST_SKIP() << "nginx is not installed: the nginx tests cannot run";
        // A port that nothing listens on may be taken between the probe and nginx's bind: a few tries.
        std::string lastError;
        // The port is written into the configuration, so each try probes a new one and generates
        // the text again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = test::ClosedPort();
            const fs::path config = prefix.Path() / "nginx.conf";
            configText = GenerateConfig(port);
            // An empty text means the generator itself failed. Another port would not help, so
            // this fails the test at once instead of retrying.
            ASSERT_FALSE(configText.empty());
            // The temporary stream is flushed and closed at the end of this statement, so the file
            // is complete before nginx reads it.
            std::ofstream(config) << configText;
            // On success `port` and `configText` keep the values of the try that worked, and the
            // tests rely on both.
            if (nginx.Start(config, prefix.Path() / "run", port)) return;
            lastError = nginx.Error();
        }
        GTEST_SKIP() << "nginx cannot start here, so the nginx tests cannot run: " << lastError;
    }

    // `vr360-server nginx-config` for the two replicas, its stdout.
    std::string GenerateConfig(int listenPort) {
        const auto r = test::RunProcess(test::BuildArtifact("server/vr360-server"),
                                        {"nginx-config", site->Path().string(), "--api",
                                         "127.0.0.1:" + std::to_string(replicaA.Port()), "--api",
                                         "127.0.0.1:" + std::to_string(replicaB.Port()), "--listen",
                                         "127.0.0.1:" + std::to_string(listenPort)},
                                        20);
        // The empty string stands for failure, and SetUp asserts against it.
        if (r.exitCode != 0) return "";
        // Whatever the process printed ahead of the header comment is cut off, so that nginx is
        // given the configuration alone.
        return r.output.substr(r.output.find("# nginx in front"));
    }

    // The trailing slash is part of the value: callers append paths such as `blobs/...` without
    // one of their own.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

    // A token of `container` from `replica`, valid for `ms`.
    static std::string Token(const test::ServerProcess& replica, const std::string& container, int ms = 60000) {
        // The request goes straight to the replica and not through nginx, so the caller knows
        // which replica issued the token.
        httplib::Client client("127.0.0.1", replica.Port());
        auto res = client.Get("/api/blobsas?cn=" + container + "&am=" + std::to_string(ms),
                              {{"X-MOBILE-APPLICATION", replica.AppKey()}});
        // No reply, another status and a body without a token all end in "". A real token is a
        // ready query string that callers put after `?` as it stands.
        if (!res || res->status != 200) return "";
        return Json::parse(res->body).value("token", "");
    }

    static test::TempDir* site;
    static bool movieMade;
    // Members are destroyed in reverse order, so nginx goes first, then the replicas it forwards
    // to, and last the directories, among them `prefix` with its pid file and logs. Keep `nginx`
    // declared after them.
    test::TempDir prefix;
    test::TempDir data;
    test::ServerProcess replicaA;
    test::ServerProcess replicaB;
    test::NginxProcess nginx;
    int port = 0;
    std::string configText;
};

test::TempDir* ScaleTest::site = nullptr;
bool ScaleTest::movieMade = false;

TEST_F(ScaleTest, TheAppsJourneyGoesThroughNginxWhileAReplicaIsKilled) {
    // Both replicas answer before the kill: one keep-alive connection, nginx takes them in turn.
    {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        // Four requests taken in turn by two replicas give each of them two; a single request
        // could show no more than one at work.
        for (int i = 0; i < 4; ++i) {
            auto res = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", replicaA.AppKey()}});
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200);
        }
    }
    // Both logs must show a request before the kill. If nginx had been using one replica alone,
    // losing the other would prove nothing.
    EXPECT_TRUE(replicaA.WaitForLog("GET /api/channels 200"));
    EXPECT_TRUE(replicaB.WaitForLog("GET /api/channels 200"));

    // The directory that holds this file is passed to the app as --data-dir, so the settings must
    // be on disk before the app thread starts.
    Settings stored(data.Path() / "settings.json");
    stored.SetInt("IsStart", 1);
    stored.SetInt("GogglesMode", 0);  // the finger-drag mode, where taps press buttons
    stored.SetInt("GyroMode", 0);
    stored.SetInt("VRMode", 0);
    ASSERT_TRUE(stored.Save());
    const fs::path script = data.Path() / "script.txt";
    // In real time (no fixed step), so that the wait gives the test its moment: the channel list
    // (its thumbnail), a wait in which a replica is killed, the channel's
    // contents (their thumbnails), the content's stream through nginx, and back.
    std::ofstream(script) << "expect scene Menu\n"
                             "click StartBtn\n"
                             "until scene ChannelList\n"
                             "until ListItem\n"
                             "pictures 20\n"
                             "wait 3\n"
                             "tap ListItem[0]/ListItemBackgroundGradation/Thumbnail\n"
                             "until scene ContentList\n"
                             "until ListItem\n"
                             "expect text ListItem[0]/ListItemBackgroundGradation/Title A tour\n"
                             "pictures 20\n"
                             "tap ListItem[0]/ListItemBackgroundGradation/StreamingPlayButton\n"
                             "until scene MoviePlayer\n"
                             "until BottomControlBG/PlayControlButton 30\n"
                             "wait 1\n"
                             "expect missing AlertObject/PlayErrorAlert\n"
                             "key back 6\n"
                             "until scene ContentList\n"
                             "quit\n";
    // Written by the app thread and read by this one, so it must not be touched before the join.
    test::ProcessResult run;
    // RunProcess blocks until the app ends, so it gets its own thread and leaves this one free to
    // watch the log and kill a replica in the middle of the script.
    std::thread app([&] {
        run = test::RunProcess(test::BuildArtifact("src/vr360"),
                               {"--data-dir", data.Path().string(), "--backend", Base(), "--app-key", replicaA.AppKey(),
                                "--offscreen", "--script", script.string()},
                               240);
    });
    // Mid-run: once the channel list has shown its thumbnail, one replica is killed.
    const bool listShown = test::WaitUntil([&] { return nginx.AccessLog().find("GET /files/thumbs/channel.png") != std::string::npos; },
                                           std::chrono::seconds(60));
    replicaA.Kill();
    // Taken after the kill, so that requests logged before it are cut away and cannot pass for
    // ones the remaining replica handled.
    const std::size_t logAtKill = nginx.AccessLog().size();
    app.join();
    // The wait's result is asserted only now, because leaving the test while the thread is still
    // joinable would call std::terminate.
    ASSERT_TRUE(listShown) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The journey went on after the kill, through the replica left.
    const std::string afterKill = nginx.AccessLog().substr(logAtKill);
    EXPECT_NE(afterKill.find("\"GET /api/contents HTTP/1.1\" 200"), std::string::npos) << afterKill;
    // The pattern stops after "20" so that it matches both 200, the whole file, and 206, a range.
    EXPECT_NE(afterKill.find("\"GET /files/streams/tour.mp4 HTTP/1.1\" 20"), std::string::npos) << afterKill;

    // A download with its token, through nginx, with only one replica left.
    const auto install = test::RunProcess(test::BuildArtifact("src/vr360"),
                                          {"install", "tour", "--channel", "1", "--data-dir", data.Path().string(),
                                           "--backend", Base(), "--app-key", replicaB.AppKey()},
                                          60);
    EXPECT_EQ(install.exitCode, 0) << install.output;
    EXPECT_EQ(ReadAll(data.Path() / "Downlords" / "tour" / "tour.mp4"), ReadAll(site->Path() / "pkgs" / "tour.mp4"));

    // nginx served the bytes: the thumbnails, the stream in ranges, the package; the replicas
    // only answered the API and the checks.
    const std::string log = nginx.AccessLog();
    EXPECT_NE(log.find("\"GET /files/thumbs/tour.png HTTP/1.1\" 200"), std::string::npos) << log;
    EXPECT_GE(Count(log, "\"GET /files/streams/tour.mp4 HTTP/1.1\" 20"), 1u) << log;
    EXPECT_NE(log.find("\"GET /blobs/tours/pkgs/tour.mp4 HTTP/1.1\" 200"), std::string::npos) << log;
    // Replica B lived through the whole run, so its log would show a file request if nginx had
    // passed one on.
    EXPECT_EQ(replicaB.StderrText().find("GET /files/"), std::string::npos);
    // The check gets the client's path behind /auth, and 204 lets the request through without a
    // body, leaving nginx to send the package.
    EXPECT_NE(replicaB.StderrText().find("GET /auth /blobs/tours/pkgs/tour.mp4 204"), std::string::npos);
    // A player's seek: one range from nginx, as the server answers it; several ranges in one
    // request get the whole file, as from the server.
    const std::string movie = ReadAll(site->Path() / "streams" / "tour.mp4");
    // The first range needs a byte at offset 1000, and the lengths below are unsigned, so a
    // shorter movie would make the subtractions wrap.
    ASSERT_GT(movie.size(), 1000u);
    httplib::Client client("127.0.0.1", port);
    // For a movie of N bytes: `1000-` runs to the end and gives N - 1000 bytes; `10-99` includes
    // both ends and gives 90; `-100` is the last 100 bytes and starts at N - 100.
    for (const auto& [range, first, length] :
         {std::tuple{std::string("bytes=1000-"), std::size_t{1000}, movie.size() - 1000},
          std::tuple{std::string("bytes=10-99"), std::size_t{10}, std::size_t{90}},
          std::tuple{std::string("bytes=-100"), movie.size() - 100, std::size_t{100}}}) {
        auto res = client.Get("/files/streams/tour.mp4", {{"Range", range}});
        ASSERT_TRUE(res) << range;
        EXPECT_EQ(res->status, 206) << range;
        // Content-Range names the last byte and not the length, hence first + length - 1: 10 + 90
        // - 1 gives "bytes 10-99/N".
        EXPECT_EQ(res->get_header_value("Content-Range"),
                  "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) + "/" +
                      std::to_string(movie.size()));
        EXPECT_EQ(res->body, movie.substr(first, length)) << range;
    }
    auto several = client.Get("/files/streams/tour.mp4", {{"Range", "bytes=0-10,20-30"}});
    ASSERT_TRUE(several);
    EXPECT_EQ(several->status, 200);
    EXPECT_EQ(several->body, movie);
    // Offsets count from 0, so a range that starts at the size begins one past the last byte and
    // cannot be satisfied.
    auto past = client.Get("/files/streams/tour.mp4", {{"Range", "bytes=" + std::to_string(movie.size()) + "-"}});
    ASSERT_TRUE(past);
    EXPECT_EQ(past->status, 416);

    // Tokens travel in queries, which no log keeps.
    EXPECT_EQ(log.find("sig="), std::string::npos);
    EXPECT_EQ(replicaB.StderrText().find("sig="), std::string::npos);
}

// An HLS stream through nginx: the playlists and segments with their media types (nginx asks a
// replica about each), and the app's player on it, hand-held, skipping ahead and looping.
TEST_F(ScaleTest, AnHlsStreamPlaysSeeksAndLoopsThroughNginx) {
    httplib::Client client("127.0.0.1", port);
    for (const auto& [file, type] : {std::pair{"live/master.m3u8", "application/vnd.apple.mpegurl"},
                                     std::pair{"live/v1/index.m3u8", "application/vnd.apple.mpegurl"},
                                     std::pair{"live/v1/seg0.ts", "video/mp2t"}}) {
        auto res = client.Get(std::string("/files/") + file);
        ASSERT_TRUE(res) << file;
        EXPECT_EQ(res->status, 200) << file;
        EXPECT_EQ(res->get_header_value("Content-Type"), type) << file;
    }
    Settings stored(data.Path() / "settings.json");
    stored.SetInt("IsStart", 1);
    stored.SetInt("GogglesMode", 0);
    stored.SetInt("GyroMode", 0);
    stored.SetInt("VRMode", 0);
    ASSERT_TRUE(stored.Save());
    const fs::path script = data.Path() / "script.txt";
    std::ofstream(script) << "movie " << Base() << "files/live/master.m3u8\n"
                             "until BottomControlBG/PlayControlButton 30\n"
                             "expect log movie: \n"
                             "drag 0 8 40\n"
                             "tap SkipAheadButton\n"
                             "wait 4\n"
                             "expect missing AlertObject/PlayErrorAlert\n"
                             "expect exists PlayControlButton\n"
                             "quit\n";
    const auto run = test::RunProcess(test::BuildArtifact("src/vr360"),
                                      {"--data-dir", data.Path().string(), "--backend", Base(), "--app-key", replicaA.AppKey(),
                                       "--offscreen", "--script", script.string()},
                                      120);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The player's requests: the lines of another client than the test's own.
    std::string log;
    std::istringstream lines(nginx.AccessLog());
    for (std::string line; std::getline(lines, line);)
        if (line.find("cpp-httplib") == std::string::npos) log += line + "\n";
    EXPECT_NE(log.find("\"GET /files/live/master.m3u8 HTTP/1.1\" 20"), std::string::npos) << log;
    // The widest rendition, from its first segment twice: once at the start, once after the loop.
    EXPECT_GE(Count(log, "\"GET /files/live/v0/seg0.ts HTTP/1.1\" 20"), 2u) << log;
    EXPECT_EQ(Count(log, "/files/live/v1/seg"), 0u) << log;
}

TEST_F(ScaleTest, NginxRefusesWhatTheServerWouldRefuse) {
    const std::string token = Token(replicaA, "tours");
    const std::string otherToken = Token(replicaA, "others");
    // Valid for one millisecond; the 20 ms sleep below makes sure it has run out before it is
    // used.
    const std::string expired = Token(replicaA, "tours", 1);
    ASSERT_FALSE(token.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string wrong = token;
    // Changes the last character to one that surely differs and keeps the length: a final 0
    // becomes 1, anything else becomes 0.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string target;
        int status;  // kRefused: 403 (the check said no) or 404 (nginx resolved the path elsewhere)
    };
    constexpr int kRefused = -1;
    // Dot segments are resolved before a location is chosen. `/files/thumbs/../catalogue.json`
    // becomes `/files/catalogue.json`, still under /files/, so the check answers 403.
    // `/blobs/tours/../../secret` becomes `/secret`, which no location serves, so it is 404. The
    // package under `others` has a valid token for that container, but the catalogue places it in
    // `tours`.
    const std::vector<Case> cases = {
        {"a thumbnail", "/files/thumbs/tour.png", 200},
        {"a package with its token", "/blobs/tours/pkgs/tour.mp4?" + token, 200},
        {"no token", "/blobs/tours/pkgs/tour.mp4", 403},
        {"a wrong token", "/blobs/tours/pkgs/tour.mp4?" + wrong, 403},
        {"an expired token", "/blobs/tours/pkgs/tour.mp4?" + expired, 403},
        {"another container's token", "/blobs/tours/pkgs/tour.mp4?" + otherToken, 403},
        {"a package under another container", "/blobs/others/pkgs/tour.mp4?" + otherToken, 403},
        {"a package as a file", "/files/pkgs/tour.mp4", 403},
        {"the catalogue", "/files/catalogue.json", 403},
        {"the secret", "/files/secret", 403},
        {"a file the catalogue does not name", "/files/unlisted.png", 403},
        {"a traversal", "/files/thumbs/../catalogue.json", 403},
        {"a traversal out of /files/", "/files/../catalogue.json", 404},  // nginx resolves it to /catalogue.json
        {"an encoded traversal", "/files/thumbs/%2e%2e/catalogue.json", kRefused},
        {"an encoded slash", "/files/thumbs%2F..%2Fcatalogue.json", kRefused},
        {"a doubled slash", "/files//thumbs/tour.png", 403},
        {"a traversal with a token", "/blobs/tours/pkgs/../catalogue.json?" + token, 403},
        {"a traversal out of the container", "/blobs/tours/../../secret?" + token, 404},
        {"the check itself", "/_vr360_access", 404},
        {"the server's check", "/auth", 404},
        {"the root", "/", 404},
    };
    for (const auto& c : cases) {
        const int status = RawGet(port, c.target);
        if (c.status == kRefused) EXPECT_TRUE(status == 403 || status == 404) << c.name << ": " << c.target << " " << status;
        else EXPECT_EQ(status, c.status) << c.name << ": " << c.target;
    }

    // The catalogue's live reload takes effect in nginx at once.
    EXPECT_EQ(RawGet(port, "/files/thumbs/other.png"), 200);
    site->Write("catalogue.json.new", CatalogueJson(false).dump());
    // The rename replaces the catalogue in one step, so a replica cannot read a half-written one.
    // The next request follows without a wait, so the change must already count there.
    fs::rename(site->Path() / "catalogue.json.new", site->Path() / "catalogue.json");
    EXPECT_EQ(RawGet(port, "/files/thumbs/other.png"), 403);
    // A thumbnail that is still named must keep working, which rules out a reload that simply
    // refuses everything.
    EXPECT_EQ(RawGet(port, "/files/thumbs/tour.png"), 200);
}

TEST_F(ScaleTest, NoEncodingOfTheTargetOpensAFileTheCheckDidNotSee) {
    // Files whose names hold what a URL encodes: each is served by its own URL, as the API writes it.
    Json catalogue = CatalogueJson(true);
    Json& contents = catalogue["channels"][0]["contents"];
    const std::vector<std::pair<std::string, std::string>> oddNames = {
        {"thumbs/100%41.png", "/files/thumbs/100%2541.png"},
        {"thumbs/why?.png", "/files/thumbs/why%3F.png"},
        {"thumbs/no#1.png", "/files/thumbs/no%231.png"},
        {"thumbs/a b.png", "/files/thumbs/a%20b.png"},
    };
    for (std::size_t i = 0; i < oddNames.size(); ++i) {
        WriteThumbnail(*site, oddNames[i].first, 10 + static_cast<int>(i));
        contents.push_back({{"content_id", "odd" + std::to_string(i)}, {"channel_id", "1"}, {"title", "Odd"},
                            {"play_type", "video"}, {"thumbnail_url", oddNames[i].first},
                            {"disp_order", std::to_string(3 + i)}});
    }
    site->Write("catalogue.json.new", catalogue.dump());
    fs::rename(site->Path() / "catalogue.json.new", site->Path() / "catalogue.json");
    for (const auto& [name, url] : oddNames) {
        const auto [status, body] = RawReply(port, url);
        EXPECT_EQ(status, 200) << url;
        EXPECT_TRUE(body == ReadAll(site->Path() / name)) << url;
    }
    // "100%41.png" is not "100A.png", nor "100%2541.png" decoded twice.
    EXPECT_NE(RawReply(port, "/files/thumbs/100%41.png").first, 200);
    EXPECT_NE(RawReply(port, "/files/thumbs/100%252541.png").first, 200);

    // Every way to write '?', '#', NUL, '/' and '.' (raw, percent-encoded in either case,
    // encoded twice, and the %u form some decoders take) before and after a listed file's name,
    // with a way out after it: nginx answers with the listed file itself or refuses, and never
    // with another file.
    site->Write(".vr360-demo", "the demo catalogue's marker");
    const std::string token = Token(replicaA, "tours");
    ASSERT_FALSE(token.empty());
    const std::vector<std::string> marks = {"?", "%3F", "%3f", "%253F", "%u003F", "#", "%23", "%2523", "%u0023",
                                            "%00", "%2500", "%u0000", "/", "%2F", "%2f", "%252F", "%u002F",
                                            ".", "%2E", "%2e", "%252E", "%u002E"};
    const std::vector<std::string> slashes = {"/", "%2F", "%2f", "%252F", "%u002F"};
    const std::vector<std::string> dots = {".", "%2E", "%2e", "%252E", "%u002E"};
    struct Probe {
        std::string target;
        std::string listed;  // the file the check may let through ("": none)
    };
    std::vector<Probe> probes;
    const std::string thumb = ReadAll(site->Path() / "thumbs" / "tour.png");
    const std::string package = ReadAll(site->Path() / "pkgs" / "tour.mp4");
    for (const auto& mark : marks) {
        for (const std::string& away : {std::string("/../../catalogue.json"), std::string("/../../secret"),
                                        std::string("/../../pkgs/tour.mp4"), std::string("/../../.vr360-demo")}) {
            probes.push_back({"/files/thumbs/tour.png" + mark + away, thumb});
            probes.push_back({"/files/thumbs/tour.png" + mark + away + "?" + token, thumb});
            probes.push_back({"/blobs/tours/pkgs/tour.mp4" + mark + away + "?" + token, package});
            probes.push_back({"/blobs/tours/pkgs/tour.mp4" + mark + away + "?x&" + token, package});
        }
        // Before the name: another file's name, then the listed one after a way back.
        probes.push_back({"/files/catalogue.json" + mark + "/../thumbs/tour.png", thumb});
        probes.push_back({"/files/thumbs/" + mark + "tour.png", thumb});
        probes.push_back({"/files/" + mark + "/thumbs/tour.png", thumb});
        probes.push_back({"/blobs/tours/secret" + mark + "/../pkgs/tour.mp4?" + token, package});
        probes.push_back({"/blobs/tours/" + mark + "/pkgs/tour.mp4?" + token, package});
    }
    for (const auto& slash : slashes)
        for (const auto& dot : dots)
            for (const std::string& query : {std::string("%3F"), std::string("?"), std::string("%23")}) {
                const std::string up = slash + dot + dot;
                probes.push_back({"/files/thumbs/tour.png" + query + up + up + slash + "catalogue.json", thumb});
                probes.push_back({"/blobs/tours/pkgs/tour.mp4" + query + up + up + slash + "secret?" + token, package});
            }
    const std::set<std::string> others = {ReadAll(site->Path() / "catalogue.json"), ReadAll(site->Path() / "secret"),
                                          ReadAll(site->Path() / ".vr360-demo"), package};
    // The same targets in absolute form, which nginx also takes.
    const std::size_t originForm = probes.size();
    for (std::size_t i = 0; i < originForm; ++i) probes.push_back({"http://127.0.0.1" + probes[i].target, probes[i].listed});
    std::size_t served = 0;
    for (const auto& probe : probes) {
        const auto [status, body] = RawReply(port, probe.target);
        EXPECT_TRUE(status == 200 ? body == probe.listed : status == 400 || status == 403 || status == 404) << probe.target << ": " << status << ", " << body.size() << " bytes";
        if (probe.listed != package) {
            EXPECT_FALSE(others.count(body)) << probe.target;
        }
        served += status == 200;
    }
    // The plain forms still pass: a query after the name, a token after the package.
    EXPECT_GT(served, 0u);
    EXPECT_EQ(RawReply(port, "/files/thumbs/tour.png?cache=1").first, 200);
    EXPECT_EQ(RawReply(port, "/blobs/tours/pkgs/tour.mp4?" + token).first, 200);

    // The question as an older configuration asks it, the target in a header that reaches the
    // server decoded: refused, even for a listed file, with a line saying what to do.
    httplib::Client client("127.0.0.1", replicaA.Port());
    auto old = client.Get("/auth", {{"X-Original-URI", "/files/thumbs/tour.png"}});
    ASSERT_TRUE(old);
    EXPECT_EQ(old->status, 403);
    EXPECT_TRUE(replicaA.WaitForLog("written again with `vr360-server nginx-config`"));
}

TEST_F(ScaleTest, ReplicasAnswerAlikeAndTakeEachOthersTokens) {
    auto contents = [](int replicaPort, const httplib::Headers& extra) {
        httplib::Client client("127.0.0.1", replicaPort);
        httplib::Headers headers = {{"X-MOBILE-APPLICATION", test::ServerProcess::kDefaultAppKey}};
        headers.insert(extra.begin(), extra.end());
        auto res = client.Get("/api/contents?channel_id=1", headers);
        // No reply gives an empty string.
        return res ? res->body : std::string();
    };
    // The replicas listen on different ports and build URLs from the Host header, so a fixed host
    // is needed for their replies to be comparable.
    const httplib::Headers host = {{"Host", "media.example:8443"}};
    const std::string a = contents(replicaA.Port(), host);
    EXPECT_NE(a.find("\"http://media.example:8443/files/thumbs/tour.png\""), std::string::npos) << a;
    // The line above found a URL in `a`, so this cannot be two empty replies agreeing.
    EXPECT_EQ(a, contents(replicaB.Port(), host));
    // Through nginx, on the host and scheme the client used with nginx.
    const std::string viaNginx = contents(port, {{"X-Forwarded-Proto", "https"}});
    // The client claims https, yet the URLs start with Base(), which is http: the scheme is the
    // one nginx was reached on, not the one the client's header names.
    EXPECT_NE(viaNginx.find("\"" + Base() + "blobs/tours/pkgs/tour.mp4\""), std::string::npos) << viaNginx;
    const std::string named = contents(port, host);
    EXPECT_NE(named.find("\"http://media.example:8443/files/streams/tour.mp4\""), std::string::npos) << named;
    // A host that would change the URLs is not taken.
    const std::string hostile = contents(replicaA.Port(), {{"Host", "evil.example/x?"}});
    EXPECT_EQ(hostile.find("evil"), std::string::npos) << hostile;

    // A token from one replica opens the package on the other.
    for (auto [issuer, checker] : {std::pair{&replicaA, &replicaB}, std::pair{&replicaB, &replicaA}}) {
        // Each replica takes a turn as issuer, and the request goes directly to the other one, so
        // nginx has no part in the result.
        const std::string token = Token(*issuer, "tours");
        httplib::Client client("127.0.0.1", checker->Port());
        auto res = client.Get("/blobs/tours/pkgs/tour.mp4?" + token);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and not some three
        // million bytes of package.
        EXPECT_TRUE(res->body == ReadAll(site->Path() / "pkgs" / "tour.mp4")) << res->body.size() << " bytes";
    }
}

TEST_F(ScaleTest, TheConfigurationRunsWithoutRootAndKeepsItsFilesUnderThePrefix) {
    EXPECT_NE(configText.find("pid nginx.pid;"), std::string::npos);
    EXPECT_NE(configText.find("client_body_temp_path client_body_temp;"), std::string::npos);
    EXPECT_NE(configText.find("alias \"" + fs::canonical(site->Path()).string() + "/\";"), std::string::npos);
    EXPECT_TRUE(fs::exists(prefix.Path() / "run" / "nginx.pid"));
    EXPECT_TRUE(fs::exists(prefix.Path() / "run" / "access.log"));
    // A directory or address that could add directives is refused, with nothing written.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"nginx-config", site->Path().string(), "--api", "127.0.0.1:1; include /etc/passwd"},
          std::vector<std::string>{"nginx-config", site->Path().string(), "--listen", "127.0.0.1"},
          std::vector<std::string>{"nginx-config", (site->Path() / "missing").string()},
          std::vector<std::string>{"nginx-config", "/"},
          std::vector<std::string>{"nginx-config", site->Path().string(), "--api", "[...]:1"},
          std::vector<std::string>{"nginx-config", site->Path().string(), "--listen", "-e:80"}}) {
        const auto r = test::RunProcess(test::BuildArtifact("server/vr360-server"), args, 20);
        EXPECT_NE(r.exitCode, 0) << args.back();
        EXPECT_EQ(r.output.find("server {"), std::string::npos) << r.output;
    }
    test::TempDir odd;
    fs::create_directories(odd.Path() / "a\"b$c");
    const auto r = test::RunProcess(test::BuildArtifact("server/vr360-server"),
                                    {"nginx-config", (odd.Path() / "a\"b$c").string()}, 20);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_EQ(r.output.find("alias"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace vr360
