// Broken and read-only settings files under the real app: it starts with the defaults (or the
// stored values), reaches the channel list, which saves the modes, and quits cleanly; a corrupt
// file is kept aside byte for byte, and a good file that cannot be replaced stays as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/storage/Settings.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;

class SettingsFilesTest : public ::testing::Test {
protected:
    fs::path SettingsFile() const { return data.Path() / "settings.json"; }
    fs::path Script() const {
        const fs::path file = scratch.Path() / "script.txt";
        // The channel list saves the modes when it opens; its request fails (no backend).
        std::ofstream(file) << "click StartBtn\nuntil scene ChannelList\nuntil AlertObject/ReloadAlert\nquit\n";
        return file;
    }
    std::vector<std::string> AppArgs() const {
        return {"--data-dir", data.Path().string(), "--backend",
                "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/", "--app-key", "Key",
                "--offscreen", "--fixed-step", "--script", Script().string()};
    }
    // The app run with its data directory mounted read-only (a private mount namespace; root).
    test::ProcessResult RunReadOnly() const {
        std::string command = "mount --bind '" + data.Path().string() + "' '" + data.Path().string() +
                              "' && mount -o remount,ro,bind '" + data.Path().string() + "' || exit 99; exec '" +
                              test::BuildArtifact("src/vr360").string() + "'";
        for (const std::string& a : AppArgs()) command += " '" + a + "'";
        return test::RunProcess("/usr/bin/unshare", {"-m", "sh", "-c", command}, 60);
    }

    test::TempDir data;
    test::TempDir scratch;
};

TEST_F(SettingsFilesTest, ACorruptFileGivesTheDefaultsAndIsKeptAside) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The store's own rules for each kind of damage are unit-tested; these rows take two of
    // them through the app's start and the channel list's save.
    const std::vector<Case> cases{
        {"empty", ""},
        {"binary", std::string("\x00\xff\xfe\x01PK\x03\x04", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(data.Path() / "settings.json.corrupt");
        std::ofstream(SettingsFile(), std::ios::binary) << c.bytes;
        const test::ProcessResult r = test::RunProcess(test::BuildArtifact("src/vr360"), AppArgs(), 60);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(ReadAll(data.Path() / "settings.json.corrupt"), c.bytes) << "the corrupt file was not kept";
        // The channel list wrote a good file with the modes.
        Settings saved(SettingsFile());
        EXPECT_TRUE(saved.Load());
        for (const char* key : {"IsStart", "GogglesMode", "GyroMode", "VRMode"}) EXPECT_TRUE(saved.HasKey(key)) << key;
    }
}

// What is no small regular file is never read: a FIFO (whose open waited for a writer for ever)
// and a 300 MB file (read whole, it took over a gigabyte; here the app runs with 700 MB of
// data segment, plenty for its own work) are moved aside like a corrupt file, and the app starts
// with the defaults.
TEST_F(SettingsFilesTest, AFifoOrAHugeFileIsMovedAsideUnreadAndTheAppStarts) {
    const fs::path aside = data.Path() / "settings.json.corrupt";
    {
        SCOPED_TRACE("a FIFO");
        ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0600), 0);
        const test::ProcessResult r = test::RunProcess(test::BuildArtifact("src/vr360"), AppArgs(), 60);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        struct stat info {};
        EXPECT_TRUE(::lstat(aside.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the FIFO was not moved aside";
        EXPECT_TRUE(Settings(SettingsFile()).Load()) << "the channel list wrote no good file";
    }
    {
        SCOPED_TRACE("300 MB");
        fs::remove(aside);
        fs::remove(SettingsFile());
        {
            std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc) << "{\"int\":{\"GogglesMode\":0}}";
        }
        fs::resize_file(SettingsFile(), 300u << 20);  // sparse: no disk taken
        // The app runs with its data capped at 700 MB, so a file read whole would fail it. Not
        // under AddressSanitizer: its shadow memory alone is terabytes of reserved address space,
        // which such a cap refuses before main.
#if defined(__SANITIZE_ADDRESS__)
        const bool capped = false;
#else
        const bool capped = true;
#endif
        std::vector<std::string> args;
        if (capped) args = {"--data=" + std::to_string(700u << 20)};
        args.push_back(test::BuildArtifact("src/vr360").string());
        for (const std::string& a : AppArgs()) args.push_back(a);
        const test::ProcessResult r =
            capped ? test::RunProcess("/usr/bin/prlimit", args, 60)
                   : test::RunProcess(args.front(), std::vector<std::string>(args.begin() + 1, args.end()), 60);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(fs::file_size(aside), 300u << 20);
        Settings saved(SettingsFile());
        EXPECT_TRUE(saved.Load());
        EXPECT_EQ(saved.GetInt("GogglesMode", 7), 1) << "the huge file's values were taken";
    }
}

TEST_F(SettingsFilesTest, AReadOnlyDataDirectoryKeepsAGoodFileAndTheAppRunsOnItsValues) {
    if (geteuid() != 0) GTEST_SKIP() << "a private read-only mount needs root";
    Settings stored(SettingsFile());
    stored.SetInt("IsStart", 1);
    stored.SetInt("GogglesMode", 0);
    stored.SetInt("GyroMode", 0);
    stored.SetInt("VRMode", 0);
    stored.SetString("Other", "kept");
    ASSERT_TRUE(stored.Save());
    const std::string before = ReadAll(SettingsFile());
    const test::ProcessResult r = RunReadOnly();
    if (r.exitCode == 99) GTEST_SKIP() << "no private mount namespace here: " << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ReadAll(SettingsFile()), before);

    // A corrupt file that cannot be moved aside: the defaults, the file as it was.
    std::ofstream(SettingsFile(), std::ios::binary) << "{{{ not json";
    const test::ProcessResult corrupt = RunReadOnly();
    EXPECT_EQ(corrupt.exitCode, 0) << corrupt.output;
    EXPECT_EQ(ReadAll(SettingsFile()), "{{{ not json");
    EXPECT_FALSE(fs::exists(data.Path() / "settings.json.corrupt"));
}

}  // namespace
}  // namespace vr360
