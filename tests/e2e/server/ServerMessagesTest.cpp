// What a publisher reads when `vr360-server` cannot start or a catalogue is broken: one clear
// line for each cause, printed once, naming the first thing to fix (the directory before the
// key), with the reason and the way out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/RunProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ServerProcess;

// Not valid JSON because of the doubled comma on its third line. There the brace is column 5, the
// quoted key fills 6 to 17, the value "1" fills 20 to 22, and the commas are columns 23 and 24.
// The parser accepts the first comma and stops at the second, which gives the 3:24 in the expected
// messages. Changing the spacing here changes that position in both tests that use it.
constexpr const char* kBrokenJson = "{\n  \"channels\": [\n    {\"channel_id\": \"1\",, }\n";

// VR360_APP_KEY is cleared first, because a value left in the environment of the test run could
// supply the key that the last case must lack.
TEST(ServerMessagesTest, EachStartFailureIsOneLineNamingTheFirstThingToFix) {
    ::unsetenv("VR360_APP_KEY");
    test::TempDir root;
    const fs::path empty = root.Path() / "empty";
    const fs::path broken = root.Path() / "broken";
    fs::create_directories(empty);
    fs::create_directories(broken);
    // The temporary stream is flushed and closed at the end of the statement, so the child process
    // finds the complete file.
    std::ofstream(broken / "catalogue.json") << kBrokenJson;
    std::ofstream(root.Path() / "key") << "";
    // On Linux a directory can be opened read-only without error and fails only when read, with
    // EISDIR. That makes it a different failure from the missing key file.
    fs::create_directories(root.Path() / "key-dir");
    const std::string missingKey = (root.Path() / "no-such-key").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string stderrText;  // all of it
    };
    // Together the cases fix the order of the checks: the directory, then the presence of
    // catalogue.json, then the key, then the JSON. The first two pairs expect the same text with
    // and without a key. The broken catalogue reports its syntax error only when a usable key is
    // given; otherwise the key's problem is named.
    const std::vector<Case> cases = {
        {{"serve", "/nonexistent"}, 1, "vr360-server: not a directory: /nonexistent\n"},
        {{"serve", "/nonexistent", "--app-key", "k"}, 1, "vr360-server: not a directory: /nonexistent\n"},
        {{"serve", empty.string()},
         1,
         "vr360-server: no catalogue.json in " + empty.string() + " (`vr360-server demo-content " + empty.string() +
             "` writes a demo catalogue there)\n"},
        {{"serve", empty.string(), "--app-key", "k"},
         1,
         "vr360-server: no catalogue.json in " + empty.string() + " (`vr360-server demo-content " + empty.string() +
             "` writes a demo catalogue there)\n"},
        {{"serve", broken.string(), "--app-key", "k"},
         1,
         "vr360-server: catalogue.json:3:24: syntax error while parsing object key - unexpected ','; expected string "
         "literal\n"},
        {{"serve", broken.string(), "--app-key-file", missingKey},
         1,
         "vr360-server: cannot read the application key from " + missingKey + ": No such file or directory\n"},
        {{"serve", broken.string(), "--app-key-file", (root.Path() / "key-dir").string()},
         1,
         "vr360-server: cannot read the application key from " + (root.Path() / "key-dir").string() +
             ": Is a directory\n"},
        {{"serve", broken.string(), "--app-key-file", (root.Path() / "key").string()},
         1,
         "vr360-server: cannot read the application key from " + (root.Path() / "key").string() + ": it is empty\n"},
        {{"serve", broken.string()},
         1,
         "vr360-server: no application key: pass --app-key KEY or --app-key-file FILE, or set VR360_APP_KEY\n"},
    };
    for (const auto& c : cases) {
        std::string args;
        for (const auto& a : c.args) args += a + " ";
        std::string err;
        EXPECT_EQ(ServerProcess::RunToExit(c.args, err), c.exitCode) << args;
        EXPECT_EQ(err, c.stderrText) << args;
    }
}

TEST(ServerMessagesTest, APortInUseIsSaidOnceWithItsReason) {
    test::TempDir dir;
    std::ofstream(dir.Path() / "catalogue.json") << "{\"channels\": []}";
    // Close-on-exec keeps this socket out of the child, so the port is held by this process alone.
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the kernel picks a free one. The socket stays open until the
    // child has exited, which keeps the port taken throughout.
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    // An in-out argument: it must hold the buffer's size before the call, which then writes the
    // chosen port into the address.
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));
    std::string err;
    EXPECT_EQ(ServerProcess::RunToExit({"serve", dir.Path().string(), "--app-key", "k", "--port", port}, err), 1);
    const std::string line = "vr360-server: cannot listen on 127.0.0.1:" + port + ": Address already in use\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    // Equal first and last positions mean there is no second occurrence. They would also be equal
    // if the text were absent, so this relies on the check above having found it.
    EXPECT_EQ(err.find("cannot listen"), err.rfind("cannot listen")) << err;
    ::close(taken);
}

// nginx's workers read the files as another user: the configuration's writer says which files
// they could not read (answered with 403), in one line.
TEST(ServerMessagesTest, NginxConfigWarnsAboutFilesOthersCannotRead) {
    test::TempDir root;
    // Other users need search permission on the directories above a file, so a private root would
    // put the whole catalogue out of their reach and spoil the silent first run.
    fs::permissions(root.Path(), fs::perms(0755));
    const fs::path dir = root.Path() / "catalogue";
    fs::create_directories(dir / "thumbs");
    fs::create_directories(dir / "pkgs");
    // The three URLs are the 3 files in the warnings below; catalogue.json itself is not counted.
    std::ofstream(dir / "catalogue.json")
        << R"({"channels": [{"channel_id": "1", "thumbnail_url": "thumbs/c.jpg", "contents": [)"
           R"({"content_id": "2", "thumbnail_url": "thumbs/t.jpg", "download_url": "pkgs/p.zip", "container": "c"}]}]})";
    for (const char* file : {"thumbs/c.jpg", "thumbs/t.jpg", "pkgs/p.zip"}) std::ofstream(dir / file) << "bytes";
    // New files take their mode from the umask, so the modes are set outright.
    for (const char* file : {"catalogue.json", "thumbs/c.jpg", "thumbs/t.jpg", "pkgs/p.zip"})
        fs::permissions(dir / file, fs::perms(0644));
    // Exit code 0 is expected on each call, since unreadable files bring a warning and not a
    // failure.
    auto stderrOf = [&] {
        std::string err;
        EXPECT_EQ(ServerProcess::RunToExit({"nginx-config", dir.string()}, err), 0) << err;
        return err;
    };
    EXPECT_EQ(stderrOf(), "");
    fs::permissions(dir / "pkgs/p.zip", fs::perms(0600));
    // Group may still read this file, yet it is reported: only the permission for others counts.
    fs::permissions(dir / "thumbs/t.jpg", fs::perms(0640));
    // The names come in path order, not catalogue order: the catalogue mentions thumbs/t.jpg
    // before pkgs/p.zip.
    EXPECT_EQ(stderrOf(),
              "vr360-server: warning: other users cannot read 2 of the catalogue's 3 files, which nginx (its workers run "
              "as another user) answers with 403: pkgs/p.zip, thumbs/t.jpg (chmod o+r the files, o+x their "
              "directories)\n");
    // Both files are readable again, so the closed directory is the only cause of the next
    // warning.
    fs::permissions(dir / "pkgs/p.zip", fs::perms(0644));
    fs::permissions(dir / "thumbs/t.jpg", fs::perms(0644));
    fs::permissions(dir / "thumbs", fs::perms(0700));
    EXPECT_EQ(stderrOf(),
              "vr360-server: warning: other users cannot read 2 of the catalogue's 3 files, which nginx (its workers run "
              "as another user) answers with 403: thumbs/c.jpg (other users cannot enter " + (dir / "thumbs").string() +
                  "), thumbs/t.jpg (other users cannot enter " + (dir / "thumbs").string() +
                  ") (chmod o+r the files, o+x their directories)\n");
    fs::permissions(dir / "thumbs", fs::perms(0755));
    // A streamed playlist's segments are served from its folder: they count too.
    fs::create_directories(dir / "live/v0");
    for (const char* file : {"live/master.m3u8", "live/v0/index.m3u8", "live/v0/seg0.ts"}) std::ofstream(dir / file) << "#EXTM3U";
    // The new catalogue drops pkgs/p.zip and adds a playlist. The count of 5 is two thumbnails,
    // the master playlist, the index and the segment. Neither the catalogue nor the playlists'
    // text names the segment, so it can only be found through the folder.
    std::ofstream(dir / "catalogue.json")
        << R"({"channels": [{"channel_id": "1", "thumbnail_url": "thumbs/c.jpg", "contents": [)"
           R"({"content_id": "2", "thumbnail_url": "thumbs/t.jpg", "streaming_url": "live/master.m3u8"}]}]})";
    for (const char* file : {"catalogue.json", "live/master.m3u8", "live/v0/index.m3u8"}) fs::permissions(dir / file, fs::perms(0644));
    fs::permissions(dir / "live/v0/seg0.ts", fs::perms(0600));
    EXPECT_EQ(stderrOf(),
              "vr360-server: warning: other users cannot read 1 of the catalogue's 5 files, which nginx (its workers run "
              "as another user) answers with 403: live/v0/seg0.ts (chmod o+r the files, o+x their directories)\n");
}

// A catalogue past 256 MiB is refused before it is read (a sparse file here, so the test costs no
// disk): check says so, serve refuses to start on it, and a running server keeps its last good
// catalogue when the file grows past the limit.
TEST(ServerMessagesTest, ACatalogueOver256MiBIsRefusedAndTheLastGoodOneKept) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "catalogue.json";
    // The size is 268435456 + 1, the smallest that is over the limit. The text is also unfinished
    // JSON, so a parser reaching it would report a syntax error in place of the size.
    auto makeHuge = [&](const fs::path& path) {
        std::ofstream(path) << "{\"channels\": [";
        fs::resize_file(path, (256u << 20) + 1);
    };
    makeHuge(file);
    const std::string refusal = "catalogue.json is 268435457 bytes, over the 256 MiB a catalogue may have";
    const auto check = test::RunProcess(test::BuildArtifact("server/vr360-server"), {"check", dir.Path().string()}, 60);
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.output, "error: catalogue: " + refusal + " (the server refuses the catalogue)\n"
                            "check: 1 error, 0 warnings in 0 channels and 0 contents\n");
    std::string err;
    EXPECT_EQ(ServerProcess::RunToExit({"serve", dir.Path().string(), "--app-key", "k"}, err), 1);
    EXPECT_EQ(err, "vr360-server: " + refusal + "\n");

    // Running: the reload refuses it and keeps serving the catalogue it had.
    std::ofstream(file, std::ios::trunc) << R"({"channels": [{"channel_id": "1", "title": "Kept"}]})";
    ServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path())) << server.Error();
    // The file is grown under another name and renamed into place in one step. Grown in place, it
    // could be seen while still short, and be refused for its syntax instead of its size.
    makeHuge(dir.Path() / "catalogue.json.new");
    fs::rename(dir.Path() / "catalogue.json.new", file);
    httplib::Client client("127.0.0.1", server.Port());
    auto res = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", server.AppKey()}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // This title exists only in the small catalogue, so finding it shows that the old one is still
    // served.
    EXPECT_NE(res->body.find("\"Kept\""), std::string::npos) << res->body;
    // The reply alone would look the same had the change gone unnoticed; the log line shows that
    // the reload was tried and refused.
    EXPECT_TRUE(server.WaitForLog("[error] " + refusal + " (keeping the last good catalogue)"));
}

TEST(ServerMessagesTest, CheckSaysWhatIsWrongWithTheJsonOnce) {
    test::TempDir dir;
    std::ofstream(dir.Path() / "catalogue.json") << kBrokenJson;
    const auto run = test::RunProcess(test::BuildArtifact("server/vr360-server"), {"check", dir.Path().string()}, 60);
    EXPECT_EQ(run.exitCode, 1);
    // The whole output is compared, so a repeated error would fail the test. The totals are 0
    // channels although the text begins one, because nothing is counted from a catalogue that does
    // not parse.
    EXPECT_EQ(run.output,
              "error: catalogue: catalogue.json:3:24: syntax error while parsing object key - unexpected ','; expected "
              "string literal (the server refuses the catalogue)\n"
              "check: 1 error, 0 warnings in 0 channels and 0 contents\n");
}

}  // namespace
}  // namespace vr360
