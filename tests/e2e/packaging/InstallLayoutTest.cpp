// `cmake --install` of this build into a fresh prefix, and the installed programs run from
// there: the usual layout (programs, assets, desktop entry, icon), the app finding its assets
// next to itself rather than in the build tree, and, with the prefix's assets gone, falling back
// to the build tree's.

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/render/PixelImage.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

fs::path FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / program;
        if (!dir.empty() && fs::exists(candidate)) return candidate;
    }
    return {};
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstallLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sPrefix = new test::TempDir();
        const fs::path cmake = FindOnPath("cmake");
        ASSERT_FALSE(cmake.empty()) << "cmake is not on PATH";
        const auto r = test::RunProcess(cmake, {"--install", test::BuildArtifact("").string(), "--strip", "--prefix",
                                                sPrefix->Path().string()}, 240);
        sInstallOutput = r.output;
        sInstalled = r.exitCode == 0;
    }
    static void TearDownTestSuite() {
        delete sPrefix;
        sPrefix = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sInstalled) << sInstallOutput; }
    static fs::path Prefix() { return sPrefix->Path(); }
    test::ProcessResult RunApp() {
        return test::RunProcess(Prefix() / "bin/vr360",
                                {"--data-dir", mData.Path().string(), "--offscreen", "--fixed-step", "--frames", "5", "--verbose"});
    }

    static inline test::TempDir* sPrefix = nullptr;
    static inline bool sInstalled = false;
    static inline std::string sInstallOutput;
    test::TempDir mData;
};

TEST_F(InstallLayoutTest, PutsProgramsAssetsDesktopEntryAndIconInTheUsualPlaces) {
    for (const char* file : {"bin/vr360", "bin/vr360-server", "share/vr360/help/help.txt",
                             "share/vr360/licenses/notices.txt", "share/vr360/icons/vr360.png",
                             "share/applications/vr360.desktop", "share/icons/hicolor/256x256/apps/vr360.png",
                             // the browser's parts of the web app, which serve finds there
                             "share/vr360/web/sw.js", "share/vr360/web/manifest.webmanifest",
                             "share/vr360/web/vr360-web.js", "share/vr360/web/icons/vr360-192.png",
                             "share/vr360/web/icons/vr360-512.png"}) {
        EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;
    }
    const std::string entry = ReadText(Prefix() / "share/applications/vr360.desktop");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    for (const char* line : {"\nType=Application\n", "\nExec=vr360\n", "\nIcon=vr360\n", "\nTerminal=false\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }
    // The icon is a real picture of the size its folder promises, not a placeholder.
    const std::string png = ReadText(Prefix() / "share/icons/hicolor/256x256/apps/vr360.png");
    const auto icon = DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()), 4096);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 256);
    EXPECT_EQ(icon->height, 256);
    EXPECT_EQ(icon->Pixel(0, 0)[3], 0) << "rounded corners are transparent";
    EXPECT_EQ(icon->Pixel(128, 128)[3], 255);
}

TEST_F(InstallLayoutTest, TheInstalledAppRunsAndFindsItsAssetsNextToItself) {
    const auto r = RunApp();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("assets: " + (Prefix() / "share/vr360").string() + "\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("no icon"), std::string::npos) << r.output;

    // The server runs from there too (it has no --help of its own: it answers with its usage).
    const auto server = test::RunProcess(Prefix() / "bin/vr360-server", {"--help"});
    EXPECT_GE(server.exitCode, 0) << server.output;
    EXPECT_NE(server.output.find("vr360-server serve DIR"), std::string::npos) << server.output;
}

TEST_F(InstallLayoutTest, WithoutThePrefixsAssetsTheAppFallsBackToTheBuildTree) {
    const fs::path assets = Prefix() / "share/vr360", aside = Prefix() / "share/vr360.aside";
    fs::rename(assets, aside);
    const auto r = RunApp();
    fs::rename(aside, assets);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("assets: " + test::BuildArtifact("assets").string() + "\n"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace vr360
