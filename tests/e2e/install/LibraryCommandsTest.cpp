// vr360 install / installed / remove, the real binary against the real vr360-server on
// loopback, with a temporary data directory; a full disk is a small tmpfs in a private mount
// namespace (as root) or a file-size limit.

#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/ProgressDisplay.h"
#include "catalogue/ContentLibrary.h"
#include "support/MediaFiles.h"
#include "support/PackageFixtures.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"
#include "support/SlowBodyServer.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;
using test::RandomBytes;
using test::ReadAll;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class LibraryCommandsTest : public ::testing::Test {
protected:
    // A failed shared set-up is kept here and fails each test in SetUp: an assertion in
    // SetUpTestSuite would only skip the tests, and the run would still pass.
    static void SetUpTestSuite() {
        setupError.clear();
        endless = new test::FixedReplyServer();
        // Any other path: a body of 3 MB sent chunked, so its size is known only at its end.
        test::FixedReplyServer::Reply chunked;
        chunked.StreamBytes = 3'000'000;
        chunked.Chunked = true;
        chunked.ContentType = "application/octet-stream";
        endless->SetReply(chunked);
        // A body without a length that never ends, about 4 MB a second.
        noLength = new test::SlowBodyServer(1ull << 40, false);
        catalogue = new test::TempDir();
        const fs::path dir = catalogue->Path();
        catalogue->Write("movie.mp4", test::MovieBytes(RandomBytes(3'000'000, 1)));
        catalogue->Write("small.mp4", test::MovieBytes("tiny movie"));
        test::WriteZip(dir / "show.zip", {{"show/Slideshow.json", R"({"images":[]})"}, {"show/a.jpg", RandomBytes(50'000, 2)}});
        // Small to download, but each of its many files takes a page of a tmpfs.
        std::vector<ZipEntry> many;
        for (int i = 0; i < 600; ++i) many.push_back({"many/" + std::to_string(i) + ".txt", std::string(100, 'a' + i % 26)});
        test::WriteZip(dir / "many.zip", many);
        // 3 MB that do not compress: the download fits a small disk, the entries no longer.
        test::WriteZip(dir / "big.zip", {{"big/photo.jpg", RandomBytes(3'000'000, 3), ZipEntry::Kind::File, true}});
        // 2 MiB of text in a few kilobytes.
        test::WriteZip(dir / "text.zip", {{"text/notes.txt", std::string(2u << 20, 'n')}});
        catalogue->Write("catalogue.json", R"({"channels":[
            {"channel_id":"1","title":"Movies","disp_order":"1","contents":[
              {"content_id":"m1","title":"Big movie","play_type":"video","download_url":"movie.mp4","container":"box"},
              {"content_id":"small","title":"Small movie","play_type":"video","download_url":"small.mp4","container":"box"},
              {"content_id":"gone","title":"Missing","play_type":"video","download_url":"missing.mp4","container":"box"},
              {"content_id":"endless","title":"Endless","play_type":"video","download_url":")" +
                                                     endless->BaseUrl() + R"(endless","container":"box"},
              {"content_id":"chunked","title":"No size","play_type":"video","download_url":")" +
                                                     endless->BaseUrl() + R"(stream.mp4","container":"box"},
              {"content_id":"nolength","title":"No end","play_type":"video","download_url":")" +
                                                     noLength->BaseUrl() + R"(movie.mp4","container":"box"}]},
            {"channel_id":"x","title":"No number","disp_order":"2"},
            {"channel_id":"2","title":"Shows","disp_order":"3","contents":[
              {"content_id":"s1","title":"A show","play_type":"slideshow","download_url":"show.zip","container":"box"},
              {"content_id":"many","title":"Many","play_type":"slideshow","download_url":"many.zip","container":"box"},
              {"content_id":"big","title":"Big","play_type":"slideshow","download_url":"big.zip","container":"box"},
              {"content_id":"text","title":"Text","play_type":"slideshow","download_url":"text.zip","container":"box"}]}]})");
        server = new test::ServerProcess();
        if (!server->Start(dir)) setupError = "the server did not start: " + server->Error();
    }
    static void TearDownTestSuite() {
        delete server;
        delete catalogue;
        delete endless;
        delete noLength;
    }

    void SetUp() override {
        ASSERT_TRUE(setupError.empty()) << setupError;
        data = mRoot.Path() / "data";
    }

    std::vector<std::string> Args(std::vector<std::string> args, const fs::path& dataDir) const {
        args.insert(args.end(), {"--data-dir", dataDir.string(), "--backend", server->BaseUrl(), "--app-key", server->AppKey()});
        return args;
    }
    test::ProcessResult Run(std::vector<std::string> args) const {
        return test::RunProcess(test::BuildArtifact("src/vr360"), Args(std::move(args), data));
    }

    std::vector<std::string> Contents() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = fs::directory_iterator(data / "Downlords", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline test::TempDir* catalogue = nullptr;
    static inline test::ServerProcess* server = nullptr;
    static inline test::SlowBodyServer* noLength = nullptr;
    static inline std::string setupError;
    static inline test::FixedReplyServer* endless = nullptr;
    test::TempDir mRoot;
    fs::path data;
};

TEST_F(LibraryCommandsTest, InstallListAndRemoveWorkOnTheAppsLayout) {
    // With --channel, and without: then the channels are searched (one with an id that is no
    // number is passed over).
    test::ProcessResult r = Run({"install", "m1", "--channel", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "installed m1 in " + (data / "Downlords" / "m1").string())) << r.output;
    // Not a terminal: plain lines, no bar redrawn in place.
    EXPECT_TRUE(Contains(r.output, "downloading: 100% (3.0 MB of 3.0 MB)")) << r.output;
    EXPECT_FALSE(Contains(r.output, "\r")) << r.output;
    EXPECT_EQ(ReadAll(data / "Downlords" / "m1" / "movie.mp4"), ReadAll(catalogue->Path() / "movie.mp4"));

    r = Run({"install", "s1"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::is_regular_file(data / "Downlords" / "s1" / "show" / "Slideshow.json"));
    EXPECT_TRUE(fs::is_regular_file(data / "Downlords" / "s1" / "show.zip"));

    r = Run({"install", "s1"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "s1 is already installed")) << r.output;

    r = Run({"installed"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "ID  TITLE      TYPE       DOWNLOAD  ON DISK")) << r.output;
    EXPECT_TRUE(Contains(r.output, "m1  Big movie  video      3.0 MB    3.0 MB")) << r.output;
    EXPECT_TRUE(Contains(r.output, "s1  A show     slideshow")) << r.output;

    r = Run({"remove", "m1"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Contents(), (std::vector<std::string>{"s1"}));
    r = Run({"remove", "m1"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(Contains(r.output, "vr360: m1 is not installed")) << r.output;
    r = Run({"installed"});
    EXPECT_FALSE(Contains(r.output, "m1")) << r.output;
    r = Run({"remove", "s1"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    r = Run({"installed"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "no installed contents")) << r.output;
}

// The two figures a content has, said alike by both commands: the package's download size and
// the space the installed content takes on the disk (the package, what a zip gave, the record,
// in whole blocks), which is larger for a small file and about twice the package for a zip.
TEST_F(LibraryCommandsTest, InstallAndInstalledNameTheSameTwoSizesAlike) {
    struct Case {
        const char* id;
        const char* package;
    };
    for (const Case c : {Case{"small", "small.mp4"}, Case{"s1", "show.zip"}}) {
        SCOPED_TRACE(c.id);
        const test::ProcessResult install = Run({"install", c.id});
        ASSERT_EQ(install.exitCode, 0) << install.output;
        const std::string download =
            ProgressDisplay::FormatBytes(static_cast<double>(fs::file_size(catalogue->Path() / c.package)));
        const std::vector<InstalledContent> listed = ContentLibrary::List(data / "Downlords");
        const auto content = std::find_if(listed.begin(), listed.end(), [&](const auto& l) { return l.ContentId == c.id; });
        ASSERT_NE(content, listed.end());
        const std::string onDisk = ProgressDisplay::FormatBytes(static_cast<double>(content->DiskBytes));
        ASSERT_NE(download, onDisk) << "a case where the two figures differ";
        EXPECT_TRUE(Contains(install.output, "(a " + download + " download, " + onDisk + " on disk)")) << install.output;

        const test::ProcessResult list = Run({"installed"});
        ASSERT_EQ(list.exitCode, 0) << list.output;
        EXPECT_TRUE(Contains(list.output, "DOWNLOAD") && Contains(list.output, "ON DISK")) << list.output;
        std::string row;
        for (std::istringstream lines(list.output); std::getline(lines, row);)
            if (row.rfind(std::string(c.id) + " ", 0) == 0) break;
        // The download's column, then the last one on disk.
        EXPECT_TRUE(Contains(row, "  " + download + " ") && row.ends_with("  " + onDisk)) << list.output;
    }
}

TEST_F(LibraryCommandsTest, EveryFailureSaysWhatWentWrongAndExitsNonZero) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const std::vector<Case> cases{
        {"unknown content", {"install", "nope"}, 1, "there is no content \"nope\" in any channel"},
        {"not in that channel", {"install", "m1", "--channel", "2"}, 1, "there is no content \"m1\" in channel 2"},
        {"HTTP error", {"install", "gone"}, 1, "cannot install gone: the download failed: HTTP error 404"},
        {"hostile id", {"install", "../../etc"}, 2, "cannot be installed"},
        {"hidden id", {"remove", ".staging-x-00000000"}, 2, "is not a content"},
        {"channel no number", {"install", "m1", "--channel", "one"}, 2, "--channel must be a 32-bit integer"},
        {"no id", {"install"}, 2, "usage: vr360 install"},
        {"unknown flag", {"installed", "--all"}, 2, "unknown option --all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const test::ProcessResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_TRUE(Contains(r.output, c.message)) << r.output;
        EXPECT_TRUE(Contents().empty());
    }
    // A backend that cannot be reached.
    const test::ProcessResult r = test::RunProcess(
        test::BuildArtifact("src/vr360"),
        {"install", "m1", "--data-dir", data.string(), "--backend",
         "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/", "--app-key", server->AppKey()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(Contains(r.output, "cannot reach the backend at")) << r.output;
}

// Runs the binary (or `program`) in the background, its output into `log`.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log,
            const std::string& program = test::BuildArtifact("src/vr360").string()) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

std::uint64_t StagedBytes(const fs::path& contents) {
    std::uint64_t bytes = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(contents, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) bytes += it->file_size(ec);
    }
    return bytes;
}

TEST_F(LibraryCommandsTest, CtrlCCancelsCleanlyAndAnotherRunInstallsAnew) {
    const fs::path log = mRoot.Path() / "install.log";
    const pid_t pid = Spawn(Args({"install", "endless"}, data), log);
    ASSERT_GT(pid, 0);
    const bool downloading = test::WaitUntil([&] { return StagedBytes(data / "Downlords") > 200'000; }, std::chrono::seconds(20));
    // The body streams to the disk as it arrives.
    EXPECT_TRUE(downloading) << ReadAll(log);
    EXPECT_FALSE(fs::exists(data / "Downlords" / "endless"));
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << ReadAll(log);
    EXPECT_EQ(WEXITSTATUS(status), 130) << ReadAll(log);
    EXPECT_TRUE(Contains(ReadAll(log), "the install of endless was cancelled; nothing was installed")) << ReadAll(log);
    EXPECT_TRUE(Contents().empty());
    const test::ProcessResult r = Run({"install", "small"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Contents(), (std::vector<std::string>{"small"}));
}

TEST_F(LibraryCommandsTest, EveryCommandSweepsLeftoversButLeavesARunningInstallAlone) {
    const fs::path log = mRoot.Path() / "install.log";
    const pid_t pid = Spawn(Args({"install", "endless"}, data), log);
    ASSERT_TRUE(test::WaitUntil([&] { return StagedBytes(data / "Downlords") > 100'000; }, std::chrono::seconds(20))) << ReadAll(log);
    // A killed install's leftover (its lock file free) and an interrupted removal.
    fs::create_directories(data / "Downlords" / ".staging-old-0123abcd");
    std::ofstream(data / "Downlords" / ".staging-old-0123abcd" / ".lock") << "";
    fs::create_directories(data / "Downlords" / ".removing-s1-89abcdef" / "show");
    const test::ProcessResult r = Run({"installed"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> left = Contents();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".staging-endless-", 0), 0u) << left[0];
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(Contents().empty());
}

// Runs `script` in a private mount namespace with a tmpfs of `size` at the data directory.
test::ProcessResult InSmallDisk(const fs::path& data, const std::string& size, const std::string& script) {
    fs::create_directories(data);
    const std::string mount = "mount -t tmpfs -o size=" + size + " tmpfs '" + data.string() + "' || exit 99; ";
    return test::RunProcess("/usr/bin/unshare", {"-m", "sh", "-c", mount + script});
}

// A body that never ends and has no length, into a small disk (a 16 MB tmpfs in a private
// mount namespace): the download stops with the free-space margin (4 MiB) still free, where it
// filled the disk to its last byte before failing, and leaves nothing.
TEST_F(LibraryCommandsTest, ABodyWithoutLengthStopsWithTheFreeSpaceMarginLeft) {
    if (geteuid() != 0) GTEST_SKIP() << "a private tmpfs needs root";
    fs::create_directories(data);
    const fs::path log = mRoot.Path() / "install.log";
    std::string command = "mount -t tmpfs -o size=16m tmpfs '" + data.string() + "' || exit 99; exec '" +
                          test::BuildArtifact("src/vr360").string() + "'";
    for (const std::string& a : Args({"install", "nolength"}, data)) command += " '" + a + "'";
    const pid_t pid = Spawn({"-m", "sh", "-c", command}, log, "/usr/bin/unshare");
    ASSERT_GT(pid, 0);
    // The tmpfs as the install sees it, through its own root.
    const std::string seen = "/proc/" + std::to_string(pid) + "/root" + data.string();
    std::uint64_t leastFree = ~0ull;
    bool mounted = false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
        struct statvfs disk {};
        if (::statvfs(seen.c_str(), &disk) == 0 && disk.f_blocks * disk.f_frsize <= (16u << 20)) {
            mounted = true;
            leastFree = std::min<std::uint64_t>(leastFree, static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the install did not end: " << ReadAll(log);
    }
    ASSERT_TRUE(WIFEXITED(status)) << ReadAll(log);
    if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "no private tmpfs here: " << ReadAll(log);
    EXPECT_EQ(WEXITSTATUS(status), 1) << ReadAll(log);
    EXPECT_TRUE(Contains(ReadAll(log), "not enough free space")) << ReadAll(log);
    ASSERT_TRUE(mounted);
    EXPECT_GE(leastFree, 3u << 20) << "the download took the disk's last free megabytes";
}

struct DiskFullCase {
    const char* label;
    const char* id;
    // A tmpfs of this size at the data directory, or (when empty) a file-size limit of
    // `limitKiB` on the install: its writes then fail as on a full disk.
    const char* tmpfsSize;
    int limitKiB;
    const char* cause;  // a phrase of the failure's kind, so a row cannot pass by failing otherwise
};

// The earlier install, settings and nothing else stay, after installs that meet a disk that
// fills at 1% and at 99% of a download (of a size the server announces and of one it does
// not) and during an extraction. A real small file system (tmpfs in a private mount
// namespace) where the kernel lets this test mount one; a file-size limit (RLIMIT_FSIZE, with
// SIGXFSZ ignored) for the writes that must fail half-way whatever the free space says.
TEST_F(LibraryCommandsTest, ADiskThatFillsDuringTheDownloadOrTheExtractionLeavesEarlierInstallsAndNothingElse) {
    const std::string vr360 = test::BuildArtifact("src/vr360").string();
    auto command = [&](const std::string& id) {
        std::string line = "'" + vr360 + "' install " + id;
        for (const std::string& a : Args({}, data)) line += " '" + a + "'";
        return line;
    };
    // The earlier install takes two pages of a tmpfs; m1 and chunked are 3,000,000 bytes.
    const std::vector<DiskFullCase> cases{
        {"1% of a download of a known size", "m1", "40k", 0, "not enough free space"},
        {"99% of a download of a known size", "m1", "2908k", 0, "not enough free space"},
        {"1% of a download of an unknown size", "chunked", "40k", 0, "not enough free space"},
        {"99% of a download of an unknown size", "chunked", "2908k", 0, "not enough free space"},
        {"the entries do not fit next to the package", "big", "8m", 0, "not enough free space"},
        {"many small files", "many", "1m", 0, "not enough free space"},
        {"writes fail at 1% of the download", "m1", "", 30, "cannot write"},
        {"writes fail at 99% of the download", "m1", "", 2900, "cannot write"},
        {"writes fail during the extraction", "text", "", 1024, "cannot write"},
    };
    std::string noMount;  // why this machine gave no tmpfs, when it did not
    for (const DiskFullCase& c : cases) {
        SCOPED_TRACE(c.label);
        if (*c.tmpfsSize && geteuid() != 0) {
            noMount = "a private tmpfs needs root";
            continue;
        }
        fs::remove_all(data);
        const test::ProcessResult earlier = Run({"install", "small"});
        ASSERT_EQ(earlier.exitCode, 0) << earlier.output;
        const std::string settings = R"({"int":{"GyroMode":1},"string":{}})";
        std::ofstream(data / "settings.json") << settings;
        const std::string listing = "echo \"rc=$?\"; cd '" + data.string() + "' && find . | sort";
        test::ProcessResult r;
        if (*c.tmpfsSize) {
            // The tmpfs starts empty: the earlier install and the settings are copied onto it.
            const std::string keep = (mRoot.Path() / "keep").string();
            fs::remove_all(keep);
            fs::copy(data, keep, fs::copy_options::recursive);
            fs::remove_all(data);
            r = InSmallDisk(data, c.tmpfsSize,
                            "cp -a '" + keep + "/.' '" + data.string() + "/' || exit 98; " + command(c.id) + "; " + listing +
                                " && cat settings.json");
            if (r.exitCode == 99) {
                noMount = r.output;
                continue;
            }
        } else {
            r = test::RunProcess("/bin/bash", {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(c.limitKiB) + "; " +
                                                         command(c.id) + "; " + listing + " && cat settings.json"});
        }
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(Contains(r.output, c.cause)) << r.output;
        // All that is left: the earlier install, whole, and the settings as they were.
        EXPECT_TRUE(Contains(r.output, "rc=1\n.\n./Downlords\n./Downlords/small\n./Downlords/small/.vr360-record.json\n"
                                       "./Downlords/small/small.mp4\n./settings.json\n" + settings))
            << r.output;
    }
    if (!noMount.empty()) GTEST_SKIP() << "the rows on a small tmpfs did not run: " << noMount;
}

}  // namespace
}  // namespace vr360
