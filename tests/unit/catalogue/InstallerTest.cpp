// The installer against the real vr360-server on loopback (and, for a held token reply, an
// endless body and a connection that drops, loopback servers of the tests), writing real files
// in a temporary data directory.

#include <sys/file.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ContentLibrary.h"
#include "catalogue/InstallStaging.h"
#include "catalogue/Installer.h"
#include "engine/Log.h"
#include "support/FileSizeLimit.h"
#include "support/MediaFiles.h"
#include "support/PackageFixtures.h"
#include "support/ScriptedPeer.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;
using test::FileSizeLimit;
using test::RandomBytes;
using test::ReadAll;

// Every path under `dir`, relative, sorted.
std::vector<std::string> Tree(const fs::path& dir) {
    // Errors of the walk go to ec, so a directory that does not exist gives an empty list and not
    // an exception.
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        names.push_back(fs::relative(it->path(), dir).string());
    // The walk has no fixed order, while the tests compare whole lists and look at the first name.
    std::sort(names.begin(), names.end());
    return names;
}

// Has to stay above the 1'000'000 bytes that the full disk test allows a file, or that download
// would succeed.
const std::string kMovie = test::MovieBytes(RandomBytes(3'000'000, 1));
const std::string kSmallMovie = test::MovieBytes("tiny movie");
const std::string kSlides = R"({"images":[]})";

// The server and its package directory are made once for the suite, as building the packages is
// the slow part. Each test has its own fixture object and so its own mRoot, and installs of one
// test are not seen by the next. The tests drive an Installer by polling it from their own thread
// and then compare the directory tree with what should be there.
class InstallerTest : public ::testing::Test {
protected:
    // A failed shared set-up is kept here and fails each test in SetUp: an assertion in
    // SetUpTestSuite would only skip the tests, and the run would still pass.
    static void SetUpTestSuite() {
        setupError.clear();
        catalogue = new test::TempDir();
        const fs::path dir = catalogue->Path();
        // The server serves only the packages its catalogue names.
        std::string records;
        for (const char* file : {"movie.mp4", "small.mp4", "portal.mp4", "show.zip", "self.zip", "traversal.zip", "absolute.zip",
                                 "backslash.zip", "symlink.zip", "truncated.zip", "bomb.zip", "many.zip"}) {
            // Each record uses the file name both as its id and as its download URL, and a comma
            // goes before each one but the first. whole.zip is not listed because it only serves
            // to make truncated.zip, and missing.mp4 is left out so that asking for it gives a
            // 404.
            records += std::string(records.empty() ? "" : ",") + R"({"content_id":")" + file +
                       R"(","play_type":"slideshow","container":"box","download_url":")" + file + "\"}";
        }
        catalogue->Write("catalogue.json",
                         R"({"channels":[{"channel_id":"1","title":"One","disp_order":"1","contents":[)" + records + "]}]}");
        catalogue->Write("movie.mp4", kMovie);
        catalogue->Write("small.mp4", kSmallMovie);
        // A web page under a movie's name, as a captive portal would send it with a good status.
        catalogue->Write("portal.mp4", "<!DOCTYPE html><html><body>Sign in to the Wi-Fi</body></html>");
        test::WriteZip(dir / "show.zip", {{"show/", "", ZipEntry::Kind::Directory},
                                          {"show/Slideshow.json", kSlides},
                                          {"show/a.jpg", RandomBytes(200'000, 2)}});
        // The package is kept beside what is extracted from it, so an entry with this name would
        // land on the package itself.
        test::WriteZip(dir / "self.zip", {{"self/Slideshow.json", kSlides}, {"self.zip", "not the package"}});
        // From a staging directory directly in data/Downlords, three steps up lead to mRoot: the
        // first to Downlords, the second to data, the third to mRoot. ExpectNothingOf looks for
        // evil.txt there.
        test::WriteZip(dir / "traversal.zip", {{"show/Slideshow.json", kSlides}, {"../../../evil.txt", "evil"}});
        // Points into the catalogue's directory, which is outside mRoot, so this file needs a
        // check of its own in ExpectNothingOf.
        test::WriteZip(dir / "absolute.zip", {{"show/Slideshow.json", kSlides}, {(dir / "evil-absolute.txt").string(), "evil"}});
        // On Linux a backslash is an ordinary character in a file name, so a check that splits at
        // slashes alone would see one harmless looking name here.
        test::WriteZip(dir / "backslash.zip", {{"show/Slideshow.json", kSlides}, {"show\\..\\..\\evil.txt", "evil"}});
        test::WriteZip(dir / "symlink.zip", {{"show/Slideshow.json", kSlides}, {"show/link", "/etc", ZipEntry::Kind::Symlink}});
        test::WriteZip(dir / "whole.zip", {{"show/Slideshow.json", kSlides}, {"show/a.jpg", RandomBytes(300'000, 3), {}, true}});
        const std::string whole = ReadAll(dir / "whole.zip");
        // A zip's directory of entries stands at its end, so the first half has entry data but no
        // directory. The random picture makes up nearly all of the file, which puts the cut inside
        // it.
        catalogue->Write("truncated.zip", whole.substr(0, whole.size() / 2));
        // Small to download, large once extracted.
        test::WriteZip(dir / "bomb.zip", {{"show/Slideshow.json", kSlides}, {"show/zeros.bin", std::string(6'000'000, '\0')}});
        // Many entries, so an extraction takes a while.
        std::vector<ZipEntry> many;
        // 400 entries of 20'000 bytes make 8 MB, enough work for a cancel to arrive while the
        // extraction runs. The count of 400 is checked again in the cancel test.
        for (int i = 0; i < 400; ++i) many.push_back({"many/" + std::to_string(i) + ".bin", RandomBytes(20'000, 10 + i), {}, true});
        test::WriteZip(dir / "many.zip", many);
        server = new test::ServerProcess();
        if (!server->Start(dir)) setupError = "the server did not start: " + server->Error();
    }
    static void TearDownTestSuite() {
        // The server goes first, since it serves files from the directory that the next line
        // removes.
        delete server;
        delete catalogue;
        server = nullptr;
        catalogue = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(setupError.empty()) << setupError;
        // The first test searches the history for the token, so lines of earlier tests must not be
        // in it.
        Log::ClearHistory();
        // Two levels below mRoot and not created here: the installer has to make the directories,
        // and a path that climbs out of the contents still lands inside mRoot, where Tree can see
        // it.
        contents = mRoot.Path() / "data" / "Downlords";
    }

    static std::string BlobUrl(const std::string& file) { return server->BaseUrl() + "blobs/box/" + file; }

    static ContentDto Record(const std::string& id, const std::string& url, const std::string& playType = "slideshow",
                             const std::string& container = "box") {
        ContentDto record;
        record.SetContentID(id);
        record.SetTitle("Title of " + id);
        record.SetPlayType(playType);
        record.SetDownloadURL(url);
        record.SetContainer(container);
        return record;
    }

    InstallerOptions Options(const std::string& backend = {}) const {
        InstallerOptions options;
        options.ContentsDir = contents;
        // A test that wants to control the token reply passes the URL of its own server; the
        // package may still come from the real one, because the record's URL is separate.
        options.Service = CatalogueManager::GetInstance(BackendConfig{backend.empty() ? server->BaseUrl() : backend, server->AppKey()},
                                                        InlineDelivery());
        // Shorter than the 60 s that Finish allows, so a token that never comes shows as a failed
        // install and not as a test that ran out of time.
        options.TokenWait = std::chrono::seconds(20);
        return options;
    }

    // Polls as a frame task would, until the install ends (bounded).
    static InstallPhase Finish(Installer& installer) {
        // Poll returns true once the install has ended. If the deadline passes, the failure is
        // recorded and the current phase is still returned, so the caller's own check fails too
        // and names the phase it got stuck in.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!installer.Poll()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the install did not end; phase " << InstallPhaseName(installer.Phase());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return installer.Phase();
    }

    InstallPhase Install(const ContentDto& record, std::string* error = nullptr) {
        auto installer = Installer::Start(record, Options());
        const InstallPhase phase = Finish(*installer);
        // Read while the installer still exists; it is destroyed when this function returns. For
        // an install that succeeded the caller gets whatever Error() holds then.
        if (error) *error = installer->Error();
        return phase;
    }

    // What a failed or cancelled install must leave: no content directory of `id`, no staging
    // directory, and nothing written outside the data directory.
    void ExpectNothingOf(const std::string& id) const {
        // symlink_status does not follow links, so a dangling link left under this name counts as
        // something left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(contents / id))) << id;
        for (const std::string& name : Tree(contents)) {
            // Searched for anywhere in the path, so files inside a staging directory are found as
            // well as the directory itself.
            EXPECT_EQ(name.find(StagingDirectory::kPrefix), std::string::npos) << name;
        }
        // The list is sorted, so its first name is the smallest. front() needs a list that is not
        // empty: call this only after something has created the data directory.
        EXPECT_EQ(Tree(mRoot.Path()).front(), "data");
        // rfind from position 0 is a test for a prefix: "data/Downlords" gives 0, "evil.txt" gives
        // npos.
        for (const std::string& name : Tree(mRoot.Path())) EXPECT_EQ(name.rfind("data", 0), 0u) << name;
        EXPECT_FALSE(fs::exists(catalogue->Path() / "evil-absolute.txt"));
        EXPECT_FALSE(fs::exists(mRoot.Path() / "evil.txt"));
        // The prefix test above accepts this path, as it lies under data, so a climb of only two
        // levels has to be looked for by name.
        EXPECT_FALSE(fs::exists(mRoot.Path() / "data" / "evil.txt"));
    }

    // An earlier install that every failure must leave as it was.
    void InstallEarlier() {
        ASSERT_EQ(Install(Record("earlier", BlobUrl("small.mp4"), "video")), InstallPhase::Installed);
    }
    void ExpectEarlierIntact() const {
        EXPECT_EQ(ReadAll(contents / "earlier" / "small.mp4"), kSmallMovie);
        // The exact list also shows that a failed install added nothing to the earlier one.
        EXPECT_EQ(Tree(contents / "earlier"), (std::vector<std::string>{".vr360-record.json", "small.mp4"}));
    }

    static inline test::TempDir* catalogue = nullptr;
    static inline test::ServerProcess* server = nullptr;
    static inline std::string setupError;
    test::TempDir mRoot;
    fs::path contents;
};

TEST_F(InstallerTest, AMovieIsStoredByteForByteUnderItsFileNameAndCountsAsInstalledOnlyWhenComplete) {
    auto installer = Installer::Start(Record("m1", BlobUrl("movie.mp4"), "video"), Options());
    bool sawPartial = false;
    std::uint64_t lastReceived = 0;
    installer->SetOnProgress([&](const Installer& i) {
        // The content directory, from the moment it exists, is complete (the rename is the
        // finishing job's last step, so it may be seen before the install reports the end).
        std::error_code ec;
        // If the movie is missing, file_size with an error code returns the largest value and does
        // not throw. That differs from the movie's size, so a directory without its movie counts
        // as partial.
        if (fs::exists(contents / "m1") && (fs::file_size(contents / "m1" / "movie.mp4", ec) != kMovie.size() ||
                                            !fs::exists(contents / "m1" / ContentLibrary::kRecordFile))) {
            sawPartial = true;
        }
        EXPECT_GE(i.ReceivedBytes(), lastReceived);
        lastReceived = i.ReceivedBytes();
    });
    int finished = 0;
    installer->SetOnFinished([&](const Installer&) { ++finished; });
    ASSERT_EQ(Finish(*installer), InstallPhase::Installed) << installer->Error();
    // One more poll after the end, to show that the finished callback does not run a second time.
    installer->Poll();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(sawPartial);
    EXPECT_EQ(ReadAll(contents / "m1" / "movie.mp4"), kMovie);
    EXPECT_EQ(Tree(contents), (std::vector<std::string>{"m1", "m1/.vr360-record.json", "m1/movie.mp4"}));
    EXPECT_EQ(installer->ReceivedBytes(), kMovie.size());
    EXPECT_EQ(installer->Paths()->MovieURL("video"), "file://" + (contents / "m1" / "movie.mp4").string());
    const std::vector<InstalledContent> listed = ContentLibrary::List(contents);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Title, "Title of m1");
    EXPECT_EQ(listed[0].PlayType, "video");
    // At least the movie, since the record file takes space too; PackageBytes below is the package
    // alone and must match exactly.
    EXPECT_GE(listed[0].DiskBytes, kMovie.size());
    EXPECT_EQ(listed[0].PackageBytes, std::optional<std::uint64_t>(kMovie.size()));
    // The token never reaches the log.
    for (const std::string& line : Log::History()) EXPECT_EQ(line.find("sig="), std::string::npos) << line;
}

TEST_F(InstallerTest, AZipIsExtractedNextToTheKeptPackageAndThePlayerOpensItsDirectory) {
    auto installer = Installer::Start(Record("s1", BlobUrl("show.zip")), Options());
    ASSERT_EQ(Finish(*installer), InstallPhase::Installed) << installer->Error();
    EXPECT_EQ(ReadAll(contents / "s1" / "show.zip"), ReadAll(catalogue->Path() / "show.zip"));
    EXPECT_EQ(ReadAll(contents / "s1" / "show" / "Slideshow.json"), kSlides);
    EXPECT_EQ(fs::file_size(contents / "s1" / "show" / "a.jpg"), 200'000u);
    const std::optional<std::string> url = installer->Paths()->MovieURL("slideshow");
    EXPECT_EQ(url, (contents / "s1" / "show").string());
    EXPECT_TRUE(fs::is_regular_file(fs::path(*url) / "Slideshow.json"));
}

TEST_F(InstallerTest, EveryBrokenOrHostilePackageFailsAndLeavesNothingWhileEarlierInstallsStay) {
    InstallEarlier();
    struct Case {
        const char* label;
        std::string file;
        const char* error;  // a part of the message
        const char* playType = "slideshow";
    };
    const std::vector<Case> cases{
        {"an entry named like the package", "self.zip", "refused entry \"self.zip\": it has the name of the package itself"},
        {"a movie that is a sign-in page", "portal.mp4", "no movie the player opens: it is an HTML", "video"},
        {"traversal", "traversal.zip", "../../../evil.txt"},
        {"absolute", "absolute.zip", "absolute path"},
        {"backslash", "backslash.zip", "backslash"},
        {"symbolic link", "symlink.zip", "symbolic link"},
        {"truncated", "truncated.zip", "cannot be extracted"},
        {"HTTP error", "missing.mp4", "HTTP error 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        // The same id is used for each case, so anything a failure left behind would also disturb
        // the cases after it.
        EXPECT_EQ(Install(Record("bad", BlobUrl(c.file), c.playType), &error), InstallPhase::Failed);
        // Checks the reason and not just the failure; otherwise a package refused for another
        // cause, such as a failed download, would pass as a caught traversal.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        ExpectNothingOf("bad");
        ExpectEarlierIntact();
    }
}

TEST_F(InstallerTest, HostileIdsAndPackageNamesAreRefusedBeforeAnythingIsWrittenOrRequested) {
    InstallEarlier();
    struct Case {
        const char* label;
        std::string id;
        std::string url;
    };
    const std::vector<Case> cases{
        {"id ..", "..", BlobUrl("small.mp4")},
        {"id with slashes", "../../outside", BlobUrl("small.mp4")},
        {"id absolute", (mRoot.Path() / "outside").string(), BlobUrl("small.mp4")},
        {"id hidden", ".staging-x-00000000", BlobUrl("small.mp4")},
        {"id backslash", "..\\outside", BlobUrl("small.mp4")},
        {"id empty", "", BlobUrl("small.mp4")},
        {"package ..", "p1", server->BaseUrl() + "blobs/box/.."},
        {"package .. before the token", "p2", server->BaseUrl() + "blobs/box/..?x=1"},
        {"package hidden", "p3", server->BaseUrl() + "blobs/box/.bashrc"},
        {"package empty", "p4", server->BaseUrl() + "blobs/box/"},
        {"package with a backslash", "p5", server->BaseUrl() + "blobs/box/..\\..\\x.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto installer = Installer::Start(Record(c.id, c.url), Options());
        // Already failed before the first Poll: the names are checked inside Start, and the
        // following Poll must report the end at once.
        EXPECT_EQ(installer->Phase(), InstallPhase::Failed);
        EXPECT_TRUE(installer->Poll());
        EXPECT_FALSE(installer->Error().empty());
        EXPECT_EQ(Tree(contents), (std::vector<std::string>{"earlier", "earlier/.vr360-record.json", "earlier/small.mp4"}));
        // From the contents directory, "../../outside" resolves to mRoot/outside, the same place
        // that the absolute id names, so one check covers both.
        EXPECT_FALSE(fs::exists(mRoot.Path() / "outside"));
        ExpectEarlierIntact();
    }
}

TEST_F(InstallerTest, AConnectionCutHalfWayFailsAndLeavesNothing) {
    InstallEarlier();
    test::CuttingServer cutting(2'000'000, 1'000'000);
    std::string error;
    EXPECT_EQ(Install(Record("cut", cutting.BaseUrl() + "movie.mp4", "video"), &error), InstallPhase::Failed);
    // The token comes from the real server, so the one request counted here is for the package: a
    // cut download is not tried again.
    EXPECT_EQ(cutting.Requests.load(), 1);
    EXPECT_NE(error.find("the download failed"), std::string::npos) << error;
    ExpectNothingOf("cut");
    ExpectEarlierIntact();
}

// A server that drips the package a few bytes a second keeps it coming, above the transfers'
// own floor of one byte a second: below the slow download rule (shortened here from 60 s to
// 2 s) the download fails with the rule's reason, where it went on for many minutes.
TEST_F(InstallerTest, APackageSlowerThanTheSlowDownloadRuleFailsAndLeavesNothing) {
    InstallEarlier();
    const Installer::SlowDownloadRule rule = Installer::GetSlowDownloadRule();
    EXPECT_EQ(rule.bytesPerSecond, 1024);
    EXPECT_EQ(rule.seconds, 60);
    Installer::SetSlowDownloadRule({1024, 2});
    test::ScriptedPeer dripping;
    dripping.SetReply(test::ScriptedPeer::DripBody(kMovie.substr(0, 4000), std::chrono::milliseconds(200), "video/mp4"));
    std::string error;
    EXPECT_EQ(Install(Record("slow", dripping.BaseUrl() + "movie.mp4", "video"), &error), InstallPhase::Failed);
    EXPECT_NE(error.find("the download failed: Operation too slow"), std::string::npos) << error;
    ExpectNothingOf("slow");
    ExpectEarlierIntact();
}

TEST_F(InstallerTest, ADiskThatFillsDuringTheDownloadOrTheExtractionFailsAndLeavesNothing) {
    InstallEarlier();
    {
        SCOPED_TRACE("download");
        std::string error;
        {
            // The limit plays the full disk: the write that passes 1'000'000 bytes fails with
            // EFBIG, whose text is the "File too large" expected below. The inner block lifts the
            // limit before the checks run, so it covers the install alone.
            FileSizeLimit limit(1'000'000);
            EXPECT_EQ(Install(Record("full", BlobUrl("movie.mp4"), "video"), &error), InstallPhase::Failed);
        }
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
        EXPECT_NE(error.find("File too large"), std::string::npos) << error;
        ExpectNothingOf("full");
        ExpectEarlierIntact();
    }
    {
        SCOPED_TRACE("extraction");
        std::string error;
        {
            FileSizeLimit limit(1'000'000);
            // The package itself fits under the limit, so the download succeeds and the failure
            // has to come from writing the 6'000'000 extracted bytes.
            EXPECT_LT(fs::file_size(catalogue->Path() / "bomb.zip"), 1'000'000u);
            EXPECT_EQ(Install(Record("full", BlobUrl("bomb.zip")), &error), InstallPhase::Failed);
        }
        // The message names the entry that could not be written, which tells this failure from one
        // of the download.
        EXPECT_NE(error.find("show/zeros.bin"), std::string::npos) << error;
        ExpectNothingOf("full");
        ExpectEarlierIntact();
    }
}

TEST_F(InstallerTest, CancelWhileWaitingForTheTokenWithdrawsItAndASecondTryStartsAnew) {
    test::FixedReplyServer backend;
    backend.SetReply(200, R"({"status":"OK","token":")" + std::string("se=1&sig=stale") + "\"}");
    backend.Hold();
    auto first = Installer::Start(Record("t1", BlobUrl("small.mp4"), "video"), Options(backend.BaseUrl()));
    EXPECT_FALSE(first->Poll());
    EXPECT_EQ(first->Phase(), InstallPhase::WaitingForToken);
    // Waits until the request has reached the server, so that the cancel meets a request under way
    // and not one still to be sent.
    ASSERT_TRUE(backend.WaitUntilHeld(1));
    first->Cancel();
    EXPECT_EQ(Finish(*first), InstallPhase::Cancelled);
    ExpectNothingOf("t1");
    // The withdrawn request's reply comes late and changes nothing.
    backend.Release();
    ASSERT_TRUE(backend.WaitForRequests(1));
    // Nothing signals that a late reply was ignored, so it is given time to arrive before the
    // phase is checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(first->Poll());
    EXPECT_EQ(first->Phase(), InstallPhase::Cancelled);
    ExpectNothingOf("t1");

    // A second try asks for a fresh token (of the real server) and installs.
    auto second = Installer::Start(Record("t1", BlobUrl("small.mp4"), "video"), Options());
    EXPECT_EQ(Finish(*second), InstallPhase::Installed) << second->Error();
    EXPECT_EQ(ReadAll(contents / "t1" / "small.mp4"), kSmallMovie);
}

TEST_F(InstallerTest, CancelWhileDownloadingAbortsTheTransferAndASecondTryStartsAnew) {
    test::FixedReplyServer backend;
    backend.SetReply(200, R"({"status":"OK","token":"se=1&sig=x"})");
    auto installer = Installer::Start(Record("d1", backend.BaseUrl() + "endless", "video"), Options(backend.BaseUrl()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Having 100'000 bytes shows that the transfer is running. The body does not end, so the phase
    // cannot move on before the cancel, and the deadline keeps a stalled transfer from hanging the
    // test.
    while (installer->ReceivedBytes() < 100'000 && std::chrono::steady_clock::now() < deadline) {
        installer->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(installer->Phase(), InstallPhase::Downloading);
    // The partial body lies in the staging directory, not where the content would count.
    EXPECT_FALSE(fs::exists(contents / "d1"));
    installer->Cancel();
    EXPECT_EQ(Finish(*installer), InstallPhase::Cancelled);
    // A cancel is the user's choice and not a failure, so it leaves no message.
    EXPECT_TRUE(installer->Error().empty());
    ExpectNothingOf("d1");
    // The server notices the closed connection some time after the client has ended, hence the
    // wait.
    EXPECT_TRUE(test::WaitUntil([&] { return backend.EndlessStopped.load(); }));

    auto again = Installer::Start(Record("d1", BlobUrl("small.mp4"), "video"), Options());
    EXPECT_EQ(Finish(*again), InstallPhase::Installed) << again->Error();
}

TEST_F(InstallerTest, ACancelDuringExtractionOrFinishingNeverLeavesAHalfInstall) {
    for (const InstallPhase at : {InstallPhase::Extracting, InstallPhase::Finishing}) {
        SCOPED_TRACE(InstallPhaseName(at));
        auto installer = Installer::Start(Record("x1", BlobUrl("many.zip")), Options());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!installer->Poll() && installer->Phase() != at && std::chrono::steady_clock::now() < deadline) {
            // A far shorter sleep than in Finish, because a phase may last only a moment and must
            // be caught while it is current.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(installer->Phase(), at);
        installer->Cancel();
        const InstallPhase end = Finish(*installer);
        // During extraction the rename is still to come, so the cancel must win. During finishing
        // it races with the rename and both ends are right, as long as the result is whole or
        // absent.
        if (at == InstallPhase::Extracting) {
            EXPECT_EQ(end, InstallPhase::Cancelled);
        }
        if (end == InstallPhase::Cancelled) {
            ExpectNothingOf("x1");
        } else {
            // The rename came first: then the content is there whole.
            ASSERT_EQ(end, InstallPhase::Installed);
            // Tree lists what is below the directory and not the directory itself, so the count is
            // that of the 400 files.
            EXPECT_EQ(Tree(contents / "x1" / "many").size(), 400u);
            std::string error;
            // Frees the id, as an installed content cannot be installed over.
            ASSERT_EQ(ContentLibrary::Remove(contents, "x1", error), ContentLibrary::RemoveResult::Removed);
        }
    }
}

TEST_F(InstallerTest, OneInstallAtATimePerContentAndNoneOverAnInstalledOne) {
    test::FixedReplyServer backend;
    backend.SetReply(200, R"({"status":"OK","token":"se=1&sig=x"})");
    backend.Hold();
    // The held token reply keeps this install waiting, and with it the claim on o1, for as long as
    // the test needs.
    auto first = Installer::Start(Record("o1", BlobUrl("small.mp4"), "video"), Options(backend.BaseUrl()));
    auto second = Installer::Start(Record("o1", BlobUrl("small.mp4"), "video"), Options());
    // Refused in Start, with no Poll needed.
    EXPECT_EQ(second->Phase(), InstallPhase::Failed);
    EXPECT_NE(second->Error().find("already running"), std::string::npos) << second->Error();
    // Another content installs meanwhile.
    EXPECT_EQ(Install(Record("o2", BlobUrl("small.mp4"), "video")), InstallPhase::Installed);
    // Destroyed without a Cancel, and before the reply is released, so the destructor alone has to
    // give up the claim and remove the staging directory.
    first.reset();
    backend.Release();
    // The first one let go of its staging directory; the content is not installed.
    ExpectNothingOf("o1");
    EXPECT_EQ(Install(Record("o1", BlobUrl("small.mp4"), "video")), InstallPhase::Installed);
    std::string error;
    EXPECT_EQ(Install(Record("o1", BlobUrl("small.mp4"), "video"), &error), InstallPhase::Failed);
    EXPECT_EQ(error, "already installed");
    EXPECT_EQ(ReadAll(contents / "o1" / "small.mp4"), kSmallMovie);
}

TEST_F(InstallerTest, ATokenThatNeverComesFailsAfterTheWaitTheCallerChose) {
    test::FixedReplyServer backend;
    backend.SetReply(500, R"({"status":"NG"})");
    // Were the 500 delivered, the install would fail with the HTTP status as its reason; the
    // message checked below is the one for a wait that ran out.
    backend.Hold();  // the reply never comes within the wait
    InstallerOptions options = Options(backend.BaseUrl());
    options.TokenWait = std::chrono::milliseconds(300);
    auto installer = Installer::Start(Record("n1", BlobUrl("small.mp4"), "video"), options);
    EXPECT_EQ(Finish(*installer), InstallPhase::Failed);
    EXPECT_NE(installer->Error().find("no download token"), std::string::npos) << installer->Error();
    ExpectNothingOf("n1");
    backend.Release();
}

// A token request that fails ends the install at once, saying why, with a wait chosen (the
// command line) or without one (the content list, whose popup would otherwise wait forever).
TEST_F(InstallerTest, AFailedTokenRequestEndsAWaitingInstallAtOnce) {
    test::FixedReplyServer backend;
    backend.SetReply(500, R"({"status":"NG"})");
    for (const std::optional<std::chrono::milliseconds> wait :
         {std::optional<std::chrono::milliseconds>(std::chrono::seconds(60)), std::optional<std::chrono::milliseconds>()}) {
        SCOPED_TRACE(wait ? "a wait of 60 s" : "no wait");
        InstallerOptions options = Options(backend.BaseUrl());
        options.TokenWait = wait;
        const auto start = std::chrono::steady_clock::now();
        auto installer = Installer::Start(Record("n1", BlobUrl("small.mp4"), "video"), options);
        EXPECT_EQ(Finish(*installer), InstallPhase::Failed);
        // Well under the 60 s wait of the first case, so the end came from the failed request and
        // not from the wait running out. The second case has no wait at all, and there only the
        // failure can end the install.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_NE(installer->Error().find("HTTP status 500"), std::string::npos) << installer->Error();
        ExpectNothingOf("n1");
    }
}

TEST_F(InstallerTest, TheSweepRemovesOnlyStagingDirectoriesWhoseLockIsFree) {
    fs::create_directories(contents);
    std::string error;
    // Holding this pointer keeps the lock, which is what marks the directory as in use for the
    // sweep.
    std::shared_ptr<StagingDirectory> running = StagingDirectory::Create(contents, "busy", error);
    ASSERT_TRUE(running) << error;
    std::ofstream(running->Path() / "part.mp4") << "partial";
    // A leftover of a killed install: its lock file is there, nobody holds it.
    const fs::path leftover = contents / ".staging-dead-0123abcd";
    fs::create_directories(leftover / "show");
    std::ofstream(leftover / StagingDirectory::kLockFile) << "";
    std::ofstream(leftover / "show" / "a.jpg") << "x";
    // One killed before its lock file (or being made this instant): empty, and removed at once.
    const fs::path empty = contents / ".staging-empty-76543210";
    fs::create_directories(empty);
    // One without a lock file but not empty (no install of ours leaves one): left alone a while.
    const fs::path young = contents / ".staging-young-89abcdef";
    fs::create_directories(young / "part");
    // An installed content whose install was killed before its lock file was removed.
    fs::create_directories(contents / "done");
    std::ofstream(contents / "done" / StagingDirectory::kLockFile) << "";
    std::ofstream(contents / "done" / "movie.mp4") << "whole";
    // Stands for a removal that was interrupted after the content had been renamed out of the way;
    // the sweep finishes it, contents included.
    const fs::path removing = contents / ".removing-old-00000000";
    fs::create_directories(removing / "deep");
    // Names the sweep does not own stay whatever they look like.
    fs::create_directories(contents / "installed");
    fs::create_directories(contents / ".staging-notours");

    // The three are the dead, the empty and the half removed directory. The lock file taken out of
    // "done" is not counted, because that directory stays.
    EXPECT_EQ(StagingDirectory::Sweep(contents), 3);
    EXPECT_TRUE(fs::exists(running->Path() / "part.mp4"));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_FALSE(fs::exists(contents / "done" / StagingDirectory::kLockFile));
    EXPECT_TRUE(fs::exists(contents / "done" / "movie.mp4"));
    EXPECT_FALSE(fs::exists(removing));
    EXPECT_TRUE(fs::exists(contents / "installed"));
    EXPECT_TRUE(fs::exists(contents / ".staging-notours"));
    // The sweep tried the lock of the running install and must not have taken it away.
    EXPECT_TRUE(StagingDirectory::IsInstallRunning(contents, "busy"));
    EXPECT_FALSE(StagingDirectory::IsInstallRunning(contents, "dead"));

    // The last owner goes, which frees the lock, so the same question now gets the opposite
    // answer.
    running.reset();
    EXPECT_FALSE(StagingDirectory::IsInstallRunning(contents, "busy"));
    EXPECT_FALSE(fs::exists(contents / ".staging-busy"));
}

}  // namespace
}  // namespace vr360
