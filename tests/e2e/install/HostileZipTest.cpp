// Hostile packages through the real `vr360 install` against the real vr360-server: each one is
// refused with the install's failure exit code, leaves nothing installed and no staging, writes
// nothing outside the data directory, and leaves the earlier install whole.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/PackageRules.h"
#include "support/MediaFiles.h"
#include "support/PackageFixtures.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;
using test::RandomBytes;
using test::ReadAll;

// Every path under `root` with the bytes of its files: what a row may not change.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Directories get an entry as well, so even an empty folder left behind makes two snapshots
    // differ.
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The error_code overloads keep a failing walk from throwing. A root that cannot be opened
    // gives an empty map, and an error on the way ends the walk with what was gathered so far.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = fs::relative(it->path(), root).string();
        // is_regular_file() follows links, so the symlink check is needed to keep a planted link
        // from being read through to its target. Directories, links and other special files all
        // get the same marker.
        files[name] = it->is_regular_file() && !it->is_symlink() ? ReadAll(it->path()) : std::string("<not a file>");
    }
    return files;
}

// One package of the table. The id serves three times: as the content_id, as the stem of the zip's
// file name and as the word given to `install`.
struct HostileCase {
    const char* id;
    std::vector<ZipEntry> entries;
    // Runs on the finished zip, for damage put in after writing. Left empty when the entries are
    // hostile as written.
    std::function<void(const fs::path&)> patch;
};

// The catalogue and the server are built once and shared by the suite, so tests only read them;
// each run of the binary gets its data directory from the caller.
class HostileZipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        catalogue = new test::TempDir();
        escapes = new std::vector<fs::path>();
        setupError.clear();
        // A failure here is kept as text for SetUp() to report. The early return leaves `server`
        // null, which the teardown's delete accepts.
        try {
            WritePackages();
        } catch (const std::exception& e) {
            setupError = e.what();
            return;
        }
        // Started only once the packages and catalogue.json are on disk.
        server = new test::ServerProcess();
        if (!server->Start(catalogue->Path())) setupError = "the server did not start: " + server->Error();
    }
    static void TearDownTestSuite() {
        // The server goes before the directory it was started on.
        delete server;
        delete catalogue;
        // Removing a path that does not exist is no error, so this also works when nothing
        // escaped.
        for (const fs::path& p : *escapes) fs::remove(p);
        delete escapes;
    }

    static void WritePackages() {
        const fs::path dir = catalogue->Path();
        catalogue->Write("small.mp4", test::MovieBytes("tiny movie"));
        // Where an escaping entry would land: next to the data directory, in its parent, and at
        // an absolute path of its own.
        const std::string absolute = "/tmp/vr360-hostile-" + std::to_string(::getpid()) + ".txt";
        // Noted before any install runs, so that the test can look for the file and the teardown
        // can remove it. The process id in the name keeps parallel runs apart.
        escapes->push_back(absolute);
        const ZipEntry good{"pkg/Slideshow.json", R"({"images":[]})"};
        std::vector<ZipEntry> flood{good};
        // With the good entry in front, this makes kMaxEntries + 1 entries, one over the limit.
        for (std::uint64_t i = 0; i < PackageRules::kMaxEntries; ++i) flood.push_back({"pkg/" + std::to_string(i), ""});
        // The patches that rename an entry swap names of equal length: "pkg/b.jpg" and "pkg/a.jpg"
        // are both nine bytes, and '#' gives way to the single byte E9, which is not valid UTF-8
        // before a '.'. For "lyingbomb", 16,777,216 bytes of zeros are packed and the size is then
        // set to 1024.
        const std::vector<HostileCase> table{
            {"traversal", {good, {"pkg/../../../../escape.txt", "out"}}, {}},
            {"parent", {good, {"../escape.txt", "out"}}, {}},
            {"absolute", {good, {absolute, "out"}}, {}},
            {"backslash", {good, {"..\\..\\..\\escape.txt", "out"}}, {}},
            {"symlink", {good, {"pkg/link", "/etc/passwd", ZipEntry::Kind::Symlink}}, {}},
            // 16 MiB of zeros in about 16 KiB: honest headers, and headers that claim 1 KiB.
            {"bomb", {good, {"pkg/zeros.bin", std::string(16u << 20, '\0')}}, {}},
            {"lyingbomb", {{"pkg/zeros.bin", std::string(16u << 20, '\0')}}, [](const fs::path& z) { test::SetZipSize(z, 1024); }},
            {"lying", {{"pkg/photo.jpg", RandomBytes(300'000, 3)}}, [](const fs::path& z) { test::SetZipSize(z, 1000); }},
            {"truncated", {good, {"pkg/photo.jpg", RandomBytes(300'000, 4)}}, [](const fs::path& z) { test::TruncateFile(z, 0.6); }},
            {"badcrc", {good, {"pkg/photo.jpg", RandomBytes(300'000, 5), ZipEntry::Kind::File, true}},
             [](const fs::path& z) { test::CorruptZipData(z, "pkg/photo.jpg"); }},
            {"duplicate", {good, {"pkg/a.jpg", "first"}, {"pkg/b.jpg", "second"}},
             [](const fs::path& z) { test::ReplaceInZip(z, "pkg/b.jpg", "pkg/a.jpg"); }},
            {"casefolded", {good, {"pkg/Photo.jpg", "first"}, {"pkg/photo.JPG", "second"}}, {}},
            {"notutf8", {good, {"pkg/caf#.jpg", "x"}}, [](const fs::path& z) { test::ReplaceInZip(z, "pkg/caf#.jpg", "pkg/caf\xE9.jpg"); }},
            {"method", {good, {"pkg/a.txt", std::string(5000, 'a')}}, [](const fs::path& z) { test::SetZipMethod(z, 6); }},
            {"flood", flood, {}},
        };
        std::string contents;
        for (const HostileCase& c : table) {
            const fs::path zip = dir / (std::string(c.id) + ".zip");
            test::WriteZip(zip, c.entries);
            if (c.patch) c.patch(zip);
            ids->push_back(c.id);
            // Each fragment starts with a comma because the "small" movie always stands first in
            // the list.
            contents += R"(,{"content_id":")" + std::string(c.id) + R"(","title":"Hostile","play_type":"slideshow","download_url":")" +
                        c.id + R"(.zip","container":"box"})";
        }
        // Written apart: libzip may be built without encryption.
        try {
            test::WriteZip(dir / "encrypted.zip", {good, {"pkg/locked.jpg", "secret", ZipEntry::Kind::File, false, true}});
            // Reached only when the zip was written, so the test never asks for a package that
            // does not exist.
            ids->push_back("encrypted");
            contents += R"(,{"content_id":"encrypted","title":"Hostile","play_type":"slideshow","download_url":"encrypted.zip","container":"box"})";
        } catch (const std::runtime_error&) {
            // Caught here, so a libzip without encryption costs this one row and not the whole
            // suite.
            encryptedSkipped = true;
        }
        // Written last, when `contents` holds every package that was made.
        catalogue->Write("catalogue.json", R"({"channels":[{"channel_id":"1","title":"Packages","disp_order":"1","contents":[
            {"content_id":"small","title":"Small movie","play_type":"video","download_url":"small.mp4","container":"box"})" +
                                               contents + "]}]}");
    }

    // A fatal failure in SetUp() keeps the test body from running, so the body may use `server`
    // unchecked.
    void SetUp() override { ASSERT_TRUE(setupError.empty()) << setupError; }

    test::ProcessResult Run(const fs::path& data, const std::vector<std::string>& words) const {
        std::vector<std::string> args = words;
        args.insert(args.end(), {"--data-dir", data.string(), "--backend", server->BaseUrl(), "--app-key", server->AppKey()});
        return test::RunProcess(test::BuildArtifact("src/vr360"), args);
    }

    static inline test::TempDir* catalogue = nullptr;
    static inline test::ServerProcess* server = nullptr;
    static inline std::vector<fs::path>* escapes = nullptr;
    static inline std::vector<std::string>* ids = new std::vector<std::string>();
    static inline bool encryptedSkipped = false;
    static inline std::string setupError;
};

TEST_F(HostileZipTest, EachHostilePackageIsRefusedAndChangesNothing) {
    // The root holds the data directory and nothing else: an entry that escapes lands here.
    test::TempDir root;
    // Two levels below the root, so an entry climbing one or two levels out of the data directory
    // still lands where Snapshot() sees it.
    const fs::path data = root.Path() / "home" / "data";
    // A sound install first: it shows that the server, the channel and the command work, so a
    // later exit code 1 is not just a broken setup. It is also the earlier install that must
    // survive.
    const test::ProcessResult first = Run(data, {"install", "small", "--channel", "1"});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // Taken once and never renewed, so whatever one row leaves behind fails the rows after it too.
    const std::map<std::string, std::string> before = Snapshot(root.Path());

    for (const std::string& id : *ids) {
        SCOPED_TRACE(id);
        const test::ProcessResult r = Run(data, {"install", id, "--channel", "1"});
        // Exactly 1 is wanted; a crash or a timeout with another code does not pass as a refusal.
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // Nothing installed, no staging left, the earlier install whole, nothing written
        // anywhere under the root.
        EXPECT_EQ(Snapshot(root.Path()), before) << r.output;
        // These paths lie outside the root, where the snapshot cannot see them.
        for (const fs::path& p : *escapes) EXPECT_FALSE(fs::exists(p)) << p;
        EXPECT_FALSE(fs::exists(catalogue->Path().parent_path() / "escape.txt"));
    }
    const test::ProcessResult listed = Run(data, {"installed"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.output.find("small"), std::string::npos) << listed.output;
    // Comes last so that the other rows have been checked by then; a failure among them still
    // counts as a failure, not as a skip.
    if (encryptedSkipped) GTEST_SKIP() << "libzip cannot write encrypted entries here; that row did not run";
}

}  // namespace
}  // namespace vr360
