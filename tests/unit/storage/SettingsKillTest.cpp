// Settings survive a kill during Save(): a child process is killed (SIGKILL) at each write,
// flush and rename of the save in turn, and the file it leaves reads back as the old version or
// the new one, never as a mix, a cut-short file or a corrupt one; the temporary file a kill
// leaves is swept by the next load.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/KillPoint.h"
#include "engine/storage/Settings.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

constexpr int kMostSteps = 50;

void Fill(Settings& settings, int version) {
    settings.SetInt("GogglesMode", version);
    settings.SetInt("VRMode", version % 2);
    // Long enough that a cut-short file could not parse.
    settings.SetString("IsStart", std::string(20000, static_cast<char>('a' + version)));
}

// The version the file holds (0: no file), or -1 when it is neither version.
int VersionOf(const fs::path& file) {
    if (!fs::exists(file)) return 0;
    Settings read(file);
    if (!read.Load()) return -1;
    const int version = read.GetInt("GogglesMode", -1);
    Settings expected;
    Fill(expected, version);
    if (read.GetInt("VRMode", -1) != version % 2 || read.GetString("IsStart") != expected.GetString("IsStart")) return -1;
    return version;
}

// The files beside the settings file that a save writes before its rename.
std::vector<std::string> Temporaries(const fs::path& file) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(file.filename().string() + ".tmp-", 0) == 0) found.push_back(name);
    }
    return found;
}

// Saves version `version` in a child process that is killed at `step`; true when it was.
bool SaveKilledAt(const fs::path& file, int version, int step) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        Settings settings(file);
        Fill(settings, version);
        KillPoint::Arm(static_cast<std::uint64_t>(step));
        ::_exit(settings.Save() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
    return false;
}

TEST(SettingsKillTest, AKillDuringSaveLeavesTheOldOrTheNewVersion) {
    for (const int oldVersion : {0, 1}) {  // the first save, and one that replaces a file
        SCOPED_TRACE(oldVersion ? "replacing a file" : "the first save");
        test::TempDir dir;
        const fs::path file = dir.Path() / "settings.json";
        if (oldVersion) {
            ASSERT_FALSE(SaveKilledAt(file, oldVersion, 0));
        }
        int killed = 0;
        int leftOld = 0;
        int leftNew = 0;
        for (int step = 1; step <= kMostSteps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            if (!SaveKilledAt(file, 2, step)) break;
            ++killed;
            const int version = VersionOf(file);
            EXPECT_TRUE(version == oldVersion || version == 2) << version;
            // The next start's load sweeps what the killed save left (also when there is no
            // settings file yet): the dead writer holds nothing.
            Settings(file).Load();
            EXPECT_EQ(Temporaries(file), std::vector<std::string>{});
            // The next start reads it as it is (a corrupt file would be moved aside).
            EXPECT_FALSE(fs::exists(dir.Path() / "settings.json.corrupt"));
            if (version == oldVersion) ++leftOld;
            if (version == 2) {
                ++leftNew;
                // Back to the old version for the next step.
                if (oldVersion) {
                    ASSERT_FALSE(SaveKilledAt(file, oldVersion, 0));
                } else {
                    fs::remove(file);
                }
            }
        }
        // Kills before the rename and after it.
        EXPECT_GT(leftOld, 0);
        EXPECT_GT(leftNew, 0);
        EXPECT_GE(killed, 4) << "every write, flush and rename of a save";
        EXPECT_LT(killed, kMostSteps);
        EXPECT_EQ(VersionOf(file), 2);
    }
}

}  // namespace
}  // namespace vr360
