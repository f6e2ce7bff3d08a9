// The package rules' limits against real packages: a tour of full-size 4096 × 2048 photos and
// a slideshow with music pass; a zip bomb and a flood of entries do not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/PackageRules.h"
#include "engine/storage/ZipExtractor.h"
#include "support/PackageFixtures.h"
#include "support/PhotoPackage.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

// Copies byte for byte, zeros included, since a ZipEntry here takes its content as a string.
std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(PackageRulesTest, AFullSizeTourPasses) {
    test::TempDir temp;
    std::vector<ZipEntry> entries{{"tour/", "", ZipEntry::Kind::Directory}};
    // The manifest grows by one {"file":"pN.jpg"} for each photo, with a comma before all but the
    // first, and is closed with "]}" when its entry is added.
    std::string manifest = R"({"images":[)";
    for (int n = 1; n <= 3; ++n) {
        const std::string photo = "p" + std::to_string(n) + ".jpg";
        entries.push_back({"tour/" + photo, AsText(test::PatternJpeg(4096, 2048, test::PhotoColour(n)))});
        entries.push_back({"tour/p" + std::to_string(n) + ".json", R"([{"x":"10","y":"20","next":"p1.jpg"}])"});
        manifest += std::string(n > 1 ? "," : "") + R"({"file":")" + photo + R"("})";
    }
    // A solid photo and a silent stretch of music compress far better than any real one; they
    // stay under the ratio's floor.
    entries.push_back({"tour/sky.jpg", AsText(test::SolidJpeg(4096, 2048, {90, 140, 220}))});
    // 2 MiB of zero bytes, which deflate to a tiny part of their size.
    entries.push_back({"tour/bgm.wav", std::string(2u << 20, '\0')});
    entries.push_back({"tour/Slideshow.json", manifest + "]}"});
    test::WriteZip(temp.Path() / "tour.zip", entries);

    const fs::path staging = temp.Path() / "staging";
    fs::create_directories(staging);
    const ZipExtractResult result =
        ZipExtractor::Extract(temp.Path() / "tour.zip", staging, PackageRules::ExtractOptions(staging, {}));
    ASSERT_TRUE(result.ok) << result.error;
    // The directory entry "tour/" is not counted as a file: ten entries (the directory, three
    // photos with a JSON each, sky, music, manifest) give nine files written.
    EXPECT_EQ(result.filesWritten, entries.size() - 1);
}

TEST(PackageRulesTest, AZipBombAndAFloodOfEntriesAreRefused) {
    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;
        ZipFailure failure;
    };
    std::vector<ZipEntry> flood;
    // The loop runs up to and including kMaxEntries, so the archive holds one entry more than the
    // limit. The entries are empty, which leaves their number as the reason to refuse.
    for (std::uint64_t i = 0; i <= PackageRules::kMaxEntries; ++i) flood.push_back({"f/" + std::to_string(i), ""});
    const std::vector<Case> cases{
        // 64 MiB of zeros deflate to about 64 KiB.
        {"bomb", {{"bomb/Slideshow.json", "{}"}, {"bomb/zeros.bin", std::string(64u << 20, '\0')}}, ZipFailure::CompressionRatio},
        {"flood", flood, ZipFailure::TooManyEntries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir temp;
        test::WriteZip(temp.Path() / "p.zip", c.entries);
        const fs::path staging = temp.Path() / "staging";
        fs::create_directories(staging);
        const ZipExtractResult result =
            ZipExtractor::Extract(temp.Path() / "p.zip", staging, PackageRules::ExtractOptions(staging, {}));
        EXPECT_FALSE(result.ok);
        // The kind of failure is compared too, so that a package refused for some other reason
        // does not pass the test.
        EXPECT_EQ(result.failure, c.failure) << result.error;
        // The bomb's first entry is a harmless small file, and even that must not be left in
        // staging after the refusal.
        EXPECT_TRUE(fs::is_empty(staging));
    }
}

TEST(PackageRulesTest, TheRoomIsTheFreeSpaceLessTheMargin) {
    test::TempDir temp;
    const std::optional<PackageRules::Space> space = PackageRules::FreeSpace(temp.Path());
    // Both optionals are asserted before they are read, since the comparison below dereferences
    // them.
    ASSERT_TRUE(space);
    const ZipExtractOptions options = PackageRules::ExtractOptions(temp.Path(), {});
    ASSERT_TRUE(options.roomBytes);
    // Other writers on this disk may change its free space between the two readings.
    EXPECT_NEAR(static_cast<double>(*options.roomBytes),
                static_cast<double>(space->freeBytes - PackageRules::kFreeSpaceMarginBytes), 64.0 * 1024 * 1024);
    EXPECT_EQ(options.blockBytes, space->blockBytes);
    // For a directory that does not exist the room is left unset, which differs from a room of
    // zero bytes.
    EXPECT_FALSE(PackageRules::ExtractOptions(temp.Path() / "missing", {}).roomBytes);
}

// The rule looks at the first part of the entry's path, ignores case and needs the whole part to
// match: "Show.zip/A.jpg" is refused, while "show.zip2" and "show/show.zip" pass.
TEST(PackageRulesTest, NoEntryTakesThePackagesOwnName) {
    struct Case {
        const char* entry;
        bool refused;
    };
    const Case cases[] = {
        {"show.zip", true},        {"show.zip/", true},       {"show.zip/a.jpg", true},
        {"SHOW.Zip", true},        {"Show.zip/A.jpg", true},  {"show.zip2", false},
        {"show.zi", false},        {"show/show.zip", false},  {"show/Slideshow.json", false},
        {"show.zip.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(PackageRules::CheckEntryName(c.entry, "show.zip").has_value(), c.refused);
    }
    EXPECT_FALSE(PackageRules::CheckEntryName("show.zip", ""));

    // Through the extractor, before anything is written, for the installer and the check alike.
    test::TempDir temp;
    // The offending entry comes second, so an extractor that checked each name only as it reached
    // it would leave show/Slideshow.json in staging.
    test::WriteZip(temp.Path() / "show.zip", {{"show/Slideshow.json", "{}"}, {"Show.zip", "x"}});
    const fs::path staging = temp.Path() / "staging";
    fs::create_directories(staging);
    // Both sets of options carry the package's name, and only the first also carries the room.
    // They share one staging directory, so the second pass relies on the first having left it
    // empty.
    for (const ZipExtractOptions& options :
         {PackageRules::ExtractOptions(staging, {}, "show.zip"), PackageRules::LimitOptions({}, "show.zip")}) {
        const ZipExtractResult result = ZipExtractor::Extract(temp.Path() / "show.zip", staging, options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, ZipFailure::RefusedName) << result.error;
        // The entry is reported as the archive spells it, with its capital S, although the
        // comparison ignores case.
        EXPECT_EQ(result.entry, "Show.zip");
        EXPECT_TRUE(fs::is_empty(staging));
    }
    // The check's options hold the limits but not the room.
    const ZipExtractOptions limits = PackageRules::LimitOptions({});
    // Limits that were left at other defaults would let the check accept a package that the
    // installer refuses.
    EXPECT_EQ(limits.maxEntries, PackageRules::kMaxEntries);
    EXPECT_EQ(limits.maxCompressionRatio, PackageRules::kMaxCompressionRatio);
    EXPECT_FALSE(limits.roomBytes);
}

}  // namespace
}  // namespace vr360
