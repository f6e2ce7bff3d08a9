/*
 * Checks the string, file, texture, network and angle helpers of Utils, using real files below the
 * fixture's data directory. Several file helpers come in two forms: one throws filesystem_error on
 * failure, the other takes an error code, sets or clears it, and logs a line when it fails. The
 * angle helpers take their heading from AppObject::cameraAngle(), which is shared state, so the
 * tests set it before each call. Network states are forced, so the machine's own connection plays
 * no part.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "core/Utils.h"
#include "engine/Log.h"
#include "engine/render/PixelImage.h"
#include "support/EngineTestSupport.h"

namespace vr360::test {
namespace {

namespace fs = std::filesystem;

class UtilsTest : public EngineTest {
protected:
    // The argument must be relative: joining an absolute path with / would drop the data
    // directory.
    std::string P(const std::string& relative) const { return (mDataDir.Path() / relative).string(); }
    // Parents are made first because ofstream does not create directories. An existing file is
    // overwritten, and an empty vector gives an empty file. The temporary stream closes at the end
    // of its statement, so the bytes can be read back as soon as this returns.
    void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(UtilsTest, IsStringEmpty) {
    EXPECT_TRUE(Utils::IsStringEmpty(std::nullopt));
    EXPECT_TRUE(Utils::IsStringEmpty(std::string()));
    EXPECT_FALSE(Utils::IsStringEmpty(std::string(" ")));
}

// The second argument picks the kind asked for, true for a file and false for a directory; a path
// of the other kind counts as not existing. Directory "a" is there only because WriteFile made it
// as a parent.
TEST_F(UtilsTest, IsExistsTellsFilesFromDirectoriesAndEmptyPathsAreNothing) {
    WriteFile(P("a/file.bin"), {1, 2, 3});
    EXPECT_TRUE(Utils::IsExists(P("a/file.bin"), true));
    EXPECT_FALSE(Utils::IsExists(P("a/file.bin"), false));
    EXPECT_TRUE(Utils::IsExists(P("a"), false));
    EXPECT_FALSE(Utils::IsExists(P("a"), true));
    EXPECT_FALSE(Utils::IsExists(P("missing"), false));
    // The current directory exists, yet an empty path names nothing.
    for (bool isFile : {true, false}) {
        EXPECT_FALSE(Utils::IsExists(std::string(), isFile));
        EXPECT_FALSE(Utils::IsExists(std::nullopt, isFile));
    }
}

// True means that the directory is there, not that this call made it, so the second call returns
// true as well. Null and empty paths give false without a throw.
TEST_F(UtilsTest, IsCreateDirectoryMakesMissingParentsAndKeepsExistingOnes) {
    EXPECT_TRUE(Utils::IsCreateDirectory(P("x/y/z")));
    EXPECT_TRUE(fs::is_directory(P("x/y/z")));
    WriteFile(P("x/y/z/keep.txt"), {7});
    EXPECT_TRUE(Utils::IsCreateDirectory(P("x/y/z")));
    EXPECT_TRUE(fs::exists(P("x/y/z/keep.txt")));
    EXPECT_FALSE(Utils::IsCreateDirectory(std::string()));
    EXPECT_FALSE(Utils::IsCreateDirectory(std::nullopt));
}

// False is kept for paths that name nothing; a file in the way, as a parent or as the target
// itself, is an exception.
TEST_F(UtilsTest, IsCreateDirectoryReportsFileSystemFailures) {
    WriteFile(P("plain"), {1});
    EXPECT_THROW(Utils::IsCreateDirectory(P("plain/sub")), fs::filesystem_error);
    EXPECT_THROW(Utils::IsCreateDirectory(P("plain")), fs::filesystem_error);
}

// The forms with an error code: real failures of the file system (tests run as root, so a file
// where a directory belongs stands in for an unwritable place), answered with a value and a log
// line, never a throw.
TEST_F(UtilsTest, FileOperationsWithAnErrorCodeNeverThrow) {
    WriteFile(P("plain"), {1});
    fs::create_directories(P("dir"));
    struct Case {
        const char* label;
        std::function<void(std::error_code&)> run;
        const char* logged;
    };
    const Case cases[] = {
        {"directory under a file",
         [&](std::error_code& ec) { EXPECT_FALSE(Utils::IsCreateDirectory(P("plain/sub"), ec)); },
         "Utils: IsCreateDirectory"},
        {"directory where a file is",
         [&](std::error_code& ec) { EXPECT_FALSE(Utils::IsCreateDirectory(P("plain"), ec)); },
         "Utils: IsCreateDirectory"},
        {"read a missing file", [&](std::error_code& ec) { EXPECT_TRUE(Utils::ReadPngFile(P("nope.png"), ec).empty()); },
         "Utils: ReadPngFile"},
        {"read a directory", [&](std::error_code& ec) { EXPECT_TRUE(Utils::ReadPngFile(P("dir"), ec).empty()); },
         "Utils: ReadPngFile"},
        {"read under a file", [&](std::error_code& ec) { EXPECT_TRUE(Utils::ReadPngFile(P("plain/x.png"), ec).empty()); },
         "Utils: ReadPngFile"},
        {"texture of a missing file",
         [&](std::error_code& ec) {
             // A failed read still yields a usable texture, sized by the hint of 64 by 32. The log
             // line expected for it is ReadPngFile's, as the failure happens in the read step.
             TexturePtr blank = Utils::ReadTexture(P("nope.png"), 64, 32, ec);
             ASSERT_TRUE(blank);
             EXPECT_EQ(blank->Width(), 64);
             EXPECT_EQ(blank->Height(), 32);
         },
         "Utils: ReadPngFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Several rows expect the same log text, so a line left from an earlier row would satisfy
        // a later one.
        Log::ClearHistory();
        std::error_code ec;
        EXPECT_NO_THROW(c.run(ec));
        EXPECT_TRUE(ec);
        EXPECT_TRUE(Log::Contains(c.logged));
    }
    EXPECT_EQ(fs::file_size(P("plain")), 1u);  // the file in the way is left as it was
}

TEST_F(UtilsTest, DeleteDirectoryWithAnErrorCodeReportsWhatItCouldNotRemove) {
    // The kernel's process directory cannot be emptied, not even by root.
    const std::string readOnly = "/proc/self/fdinfo";
    if (!fs::is_directory(readOnly)) GTEST_SKIP() << "no " << readOnly;
    EXPECT_THROW(Utils::DeleteDirectory(readOnly), fs::filesystem_error);
    // Cleared after the throwing form has run, so the line found below can only come from the form
    // with an error code.
    Log::ClearHistory();
    std::error_code ec;
    EXPECT_NO_THROW(Utils::DeleteDirectory(readOnly, ec));
    EXPECT_TRUE(ec);
    EXPECT_TRUE(Log::Contains("Utils: DeleteDirectory"));

    // Success and nothing-to-do leave the code clear.
    WriteFile(P("d/1/2/deep.txt"), {1});
    // Starts from a failure so that the check below proves the call clears the code and does not
    // merely leave it alone.
    ec = std::make_error_code(std::errc::io_error);
    Utils::DeleteDirectory(P("d"), ec);
    EXPECT_FALSE(ec);
    EXPECT_FALSE(fs::exists(P("d")));
    Utils::DeleteDirectory(P("d"), ec);
    EXPECT_FALSE(ec);
    Utils::DeleteDirectory(std::nullopt, ec);
    EXPECT_FALSE(ec);
}

TEST_F(UtilsTest, SuccessfulCallsWithAnErrorCodeClearIt) {
    std::error_code ec = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(Utils::IsCreateDirectory(P("x/y"), ec));
    EXPECT_FALSE(ec);
    EXPECT_TRUE(fs::is_directory(P("x/y")));
    EXPECT_TRUE(Utils::IsCreateDirectory(P("x/y"), ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(Utils::IsCreateDirectory(std::string(), ec));  // nothing to make: no failure
    EXPECT_FALSE(ec);
    WriteFile(P("empty.dat"), {});
    // Set again because the calls above cleared it. An empty file and a failed read both return no
    // bytes; only the code tells them apart.
    ec = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(Utils::ReadPngFile(P("empty.dat"), ec).empty());
    EXPECT_FALSE(ec);
    const std::vector<std::uint8_t> big(200 * 1024, 9);  // more than one read
    WriteFile(P("big.dat"), big);
    // Compares all 204800 bytes, so a piece lost or doubled between two reads would change the
    // length and fail.
    EXPECT_EQ(Utils::ReadPngFile(P("big.dat"), ec), big);
    EXPECT_FALSE(ec);
}

TEST_F(UtilsTest, DeleteDirectoryRemovesNestedTreesAndIgnoresMissingPaths) {
    WriteFile(P("d/1/2/3/deep.txt"), {1});
    WriteFile(P("d/top.txt"), {2});
    Utils::DeleteDirectory(P("d"));
    EXPECT_FALSE(fs::exists(P("d")));
    EXPECT_NO_THROW(Utils::DeleteDirectory(P("d")));
    EXPECT_NO_THROW(Utils::DeleteDirectory(std::nullopt));
    // A file is no directory: left alone.
    WriteFile(P("f.txt"), {3});
    Utils::DeleteDirectory(P("f.txt"));
    EXPECT_TRUE(fs::exists(P("f.txt")));
}

// The content is not checked for being a PNG. The zeros would cut short a read that treats the
// bytes as a C string, and 10 is a newline, which a text-mode read may alter on some platforms.
TEST_F(UtilsTest, ReadPngFileReadsAnyBytesAndFailsOnMissingFiles) {
    const std::vector<std::uint8_t> bytes = {0, 255, 10, 'x', 0};
    WriteFile(P("any.dat"), bytes);
    EXPECT_EQ(Utils::ReadPngFile(P("any.dat")), bytes);
    WriteFile(P("empty.dat"), {});
    EXPECT_TRUE(Utils::ReadPngFile(P("empty.dat")).empty());
    EXPECT_THROW(Utils::ReadPngFile(P("nope.png")), fs::filesystem_error);
}

TEST_F(UtilsTest, ReadTextureTakesTheDecodedSizeOverTheHint) {
    PixelImage image;
    image.width = 40;
    image.height = 20;
    // Four bytes per pixel: 40 * 20 * 4 = 3200.
    image.rgba.assign(40 * 20 * 4, 200);
    WriteFile(P("thumb.png"), EncodePng(image));
    TexturePtr texture = Utils::ReadTexture(P("thumb.png"), 512, 256);
    EXPECT_EQ(texture->Width(), 40);
    EXPECT_EQ(texture->Height(), 20);

    // Here the read succeeds and only the decoding fails. Even the form without an error code
    // answers with a blank texture of the hinted size instead of throwing.
    WriteFile(P("broken.png"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    TexturePtr blank = Utils::ReadTexture(P("broken.png"), 64, 32);
    EXPECT_EQ(blank->Width(), 64);
    EXPECT_EQ(blank->Height(), 32);
}

TEST_F(UtilsTest, IsNetWorkConnectIsThePlatformsReachability) {
    E().GetReachability().Force(NetworkReachability::NotReachable);
    EXPECT_FALSE(Utils::IsNetWorkConnect());
    E().GetReachability().Force(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(Utils::IsNetWorkConnect());
    // A local network counts even when it has no way to the internet.
    E().GetReachability().Force(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(Utils::IsNetWorkConnect());
}

struct AngleCase {
    float start;
    float y;
    float expected;
};

// Rounding to two decimals comes before the wrap: 359.996 becomes 360.00 and then 0, where the
// other order would leave 360. The wrap takes off 360 at most once, so 350 + 20 = 370 gives 10,
// but 400 + 330 = 730 gives 370. The value 0.125 is exact in a float, so it is a true tie;
// rounding halves to even would give 0.12.
TEST_F(UtilsTest, AngularDifferenceRoundsAndWrapsOnce) {
    const AngleCase cases[] = {
        {0.0f, 359.996f, 0.0f},      // rounds to 360.00, then wraps
        {0.0f, 0.125f, 0.13f},       // halves go away from zero
        {0.0f, -0.125f, -0.13f},
        {10.0f, 0.004f, 10.0f},      // below half a hundredth: nothing added
        {350.0f, 20.0f, 10.0f},
        {0.0f, -30.0f, -30.0f},      // negative sums stay negative
        {400.0f, 330.0f, 370.0f},    // 730: one wrap only
        {359.99f, 0.01f, 0.0f},
    };
    for (const AngleCase& c : cases) {
        // AngularDifference adds to the stored heading and leaves its result there, so without
        // this reset each row would start from the result of the one before.
        AppObject::cameraAngle() = c.start;
        // The first and third components are non-zero so that using the wrong axis would show.
        Utils::AngularDifference({12.0f, c.y, 34.0f});
        // The tolerance absorbs float error yet stays far below the rounding step of 0.01, so 0.12
        // and 0.13 remain distinct.
        EXPECT_NEAR(AppObject::cameraAngle(), c.expected, 1e-4f) << "start " << c.start << " y " << c.y;
    }
}

// The result is 360 minus the heading: 90.5 gives 269.5, and 0 gives 360 rather than 0. These
// values are exact in a float, so plain equality works.
TEST_F(UtilsTest, AngleCalculationIsTheInverseHeadingWithoutWrapping) {
    AppObject::cameraAngle() = 0.0f;
    EXPECT_EQ(Utils::AngleCalculation(), glm::vec3(0.0f, 360.0f, 0.0f));
    AppObject::cameraAngle() = 90.5f;
    EXPECT_EQ(Utils::AngleCalculation(), glm::vec3(0.0f, 269.5f, 0.0f));
}

}  // namespace
}  // namespace vr360::test
