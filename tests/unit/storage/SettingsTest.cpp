/*
 * Saves and loads Settings in temporary directories and checks what comes back, including when the
 * file is absent, damaged or cannot be written. Results of a save are read through a second
 * Settings on the same path, so values still held in memory cannot hide a bad file. The log
 * history is shared by all tests through static functions, so a test that looks at it clears it
 * first.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "engine/Log.h"
#include "engine/storage/Settings.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, and the stream closes on return, so the content is
// complete before a Settings opens the file.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(Settings, SavedValuesComeBackInANewStore) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "settings.json";
    Settings a(file);
    a.SetInt("GogglesMode", 0);
    a.SetInt("VRMode", -7);
    a.SetString("Profile", "viewer \"one\"\n");
    ASSERT_TRUE(a.Save());
    EXPECT_FALSE(fs::exists(dir.Path() / "settings.json.tmp"));
    // Private whatever the umask lets others read.
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    Settings b(file);
    EXPECT_TRUE(b.Load());
    // The fallback 1 differs from the stored 0, so a key lost on the way would show here.
    EXPECT_EQ(b.GetInt("GogglesMode", 1), 0);
    EXPECT_EQ(b.GetInt("VRMode", 1), -7);
    EXPECT_EQ(b.GetString("Profile"), "viewer \"one\"\n");
    EXPECT_EQ(b.GetInt("Missing", 42), 42);
    EXPECT_FALSE(b.HasKey("Missing"));
}

TEST(Settings, MissingFileGivesDefaultsWithoutComplaint) {
    test::TempDir dir;
    Log::ClearHistory();
    Settings s(dir.Path() / "settings.json");
    // Load returns false for a missing file just as for a corrupt one; the empty log is what sets
    // this case apart.
    EXPECT_FALSE(s.Load());
    EXPECT_EQ(s.GetInt("GyroMode", 1), 1);
    EXPECT_TRUE(Log::History().empty());
}

TEST(Settings, CorruptFilesAreSetAsideAndDefaultsUsed) {
    // The "cut short" row holds a complete VRMode of 0 before the break, so reading the default 1
    // later shows that nothing parsed ahead of an error is kept. 9999999999 is over the largest
    // 32-bit int, 2147483647.
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", "not json at all"},
        {"cut short", R"({"int": {"VRMode": 0, "GyroMode")"},
        {"empty", ""},
        {"top level array", "[1, 2]"},
        {"wrong section type", R"({"int": [0]})"},
        {"string where an int belongs", R"({"int": {"VRMode": "0"}})"},
        {"out of 32-bit range", R"({"int": {"VRMode": 9999999999}})"},
        {"float", R"({"int": {"VRMode": 0.5}})"},
    };
    for (const auto& [label, content] : cases) {
        SCOPED_TRACE(label);
        test::TempDir dir;
        const fs::path file = dir.Path() / "settings.json";
        WriteFile(file, content);
        Log::ClearHistory();
        Settings s(file);
        EXPECT_FALSE(s.Load());
        EXPECT_EQ(s.GetInt("VRMode", 1), 1);
        // The damaged file is moved, not copied: its old name is free and its bytes are unchanged
        // under the new one, even when there are none.
        EXPECT_FALSE(fs::exists(file));
        ASSERT_TRUE(fs::exists(dir.Path() / "settings.json.corrupt"));
        std::ifstream aside(dir.Path() / "settings.json.corrupt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), content);
        EXPECT_TRUE(Log::Contains("is corrupt"));
        // The store still works and saves a good file again.
        s.SetInt("VRMode", 0);
        ASSERT_TRUE(s.Save());
        Settings again(file);
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(again.GetInt("VRMode", 1), 0);
    }
}

TEST(Settings, SaveReplacesTheWholeFile) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "settings.json";
    Settings s(file);
    s.SetInt("A", 1);
    s.SetInt("B", 2);
    ASSERT_TRUE(s.Save());
    // A is already on disk from the first save, so a save that merged into the old file would
    // bring it back.
    s.DeleteKey("A");
    ASSERT_TRUE(s.Save());
    Settings back(file);
    back.Load();
    EXPECT_FALSE(back.HasKey("A"));
    EXPECT_EQ(back.GetInt("B"), 2);
}

TEST(Settings, SaveIntoAnUnwritablePlaceFailsCleanly) {
    test::TempDir dir;
    WriteFile(dir.Path() / "file", "x");
    Settings s(dir.Path() / "file" / "settings.json");  // a parent that is a file
    s.SetInt("A", 1);
    EXPECT_FALSE(s.Save());
    // A failed save leaves the values in memory as they were.
    EXPECT_EQ(s.GetInt("A"), 1);
}

TEST(Settings, ASaveThatRunsOutOfDiskKeepsTheLastGoodFile) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "settings.json";
    Settings s(file);
    s.SetInt("VRMode", 0);
    ASSERT_TRUE(s.Save());

    s.SetString("Profile", std::string(64 * 1024, 'p'));
    // A file-size limit makes write() fail as a full disk does (tests run as root, so modes
    // would not stop the write).
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, write() returns an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    // Only the soft limit drops, so it can be raised again. The 64 KiB string cannot fit in 4096
    // bytes.
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    Log::ClearHistory();
    const bool saved = s.Save();
    // The limit holds for the whole process, so it is lifted before any check that could end the
    // test early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(Log::Contains("Settings: cannot save"));
    Settings back(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.GetInt("VRMode", 1), 0);
    EXPECT_FALSE(back.HasKey("Profile"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);  // no temporary left
}

TEST(Settings, StringsThatAreNoUtf8AreSavedNotThrown) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "settings.json";
    Settings s(file);
    s.SetString("Profile", "caf\xe9 \xff");
    s.SetInt("GyroMode", 0);
    bool saved = false;
    EXPECT_NO_THROW(saved = s.Save());
    ASSERT_TRUE(saved);
    Settings back(file);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.GetString("Profile"), "caf\xef\xbf\xbd \xef\xbf\xbd");  // U+FFFD for each bad byte
    EXPECT_EQ(back.GetInt("GyroMode", 1), 0);
}

}  // namespace
}  // namespace vr360
