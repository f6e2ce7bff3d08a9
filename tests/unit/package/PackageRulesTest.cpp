// The package rules' limits against real packages: a tour of full-size 4096 × 2048 photos and
// a slideshow with music pass; a zip bomb and a flood of entries do not. The movie rule against
// real movies that ffmpeg writes in every container the player opens, and against what a network
// sends in a movie's place.

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "package/PackageRules.h"
#include "engine/render/PixelImage.h"
#include "engine/storage/ZipExtractor.h"
#include "support/MediaFiles.h"
#include "support/PackageFixtures.h"
#include "support/PhotoPackage.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A rule's answer for one case of a table: passed when `says` is none, else refused with a
// reason that holds `says`.
void ExpectJudged(const std::optional<std::string>& reason, const char* says) {
    if (!says) {
        EXPECT_EQ(reason, std::nullopt);
        return;
    }
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find(says), std::string::npos) << *reason;
}

TEST(PackageRulesTest, AFullSizeTourPasses) {
    test::TempDir temp;
    std::vector<ZipEntry> entries{{"tour/", "", ZipEntry::Kind::Directory}};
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
    entries.push_back({"tour/bgm.wav", std::string(2u << 20, '\0')});
    entries.push_back({"tour/Slideshow.json", manifest + "]}"});
    test::WriteZip(temp.Path() / "tour.zip", entries);

    const fs::path staging = temp.Path() / "staging";
    fs::create_directories(staging);
    const ZipExtractResult result =
        ZipExtractor::Extract(temp.Path() / "tour.zip", staging, PackageRules::ExtractOptions(staging, {}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.filesWritten, entries.size() - 1);
}

TEST(PackageRulesTest, AZipBombAndAFloodOfEntriesAreRefused) {
    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;
        ZipFailure failure;
    };
    std::vector<ZipEntry> flood;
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
        EXPECT_EQ(result.failure, c.failure) << result.error;
        EXPECT_TRUE(fs::is_empty(staging));
    }
}

TEST(PackageRulesTest, TheRoomIsTheFreeSpaceLessTheMargin) {
    test::TempDir temp;
    const std::optional<PackageRules::Space> space = PackageRules::FreeSpace(temp.Path());
    ASSERT_TRUE(space);
    const ZipExtractOptions options = PackageRules::ExtractOptions(temp.Path(), {});
    ASSERT_TRUE(options.roomBytes);
    // Other writers on this disk may change its free space between the two readings.
    EXPECT_NEAR(static_cast<double>(*options.roomBytes),
                static_cast<double>(space->freeBytes - PackageRules::kFreeSpaceMarginBytes), 64.0 * 1024 * 1024);
    EXPECT_EQ(options.blockBytes, space->blockBytes);
    EXPECT_FALSE(PackageRules::ExtractOptions(temp.Path() / "missing", {}).roomBytes);
}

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
    test::WriteZip(temp.Path() / "show.zip", {{"show/Slideshow.json", "{}"}, {"Show.zip", "x"}});
    const fs::path staging = temp.Path() / "staging";
    fs::create_directories(staging);
    for (const ZipExtractOptions& options :
         {PackageRules::ExtractOptions(staging, {}, "show.zip"), PackageRules::CheckOptions(staging, {}, "show.zip")}) {
        const ZipExtractResult result = ZipExtractor::Extract(temp.Path() / "show.zip", staging, options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, ZipFailure::RefusedName) << result.error;
        EXPECT_EQ(result.entry, "Show.zip");
        EXPECT_TRUE(fs::is_empty(staging));
    }
    // The check's options hold the limits, the whole archive's ratio among them, and as room a
    // share of its scratch disk's free space (never all of it), not the phone's margin.
    const ZipExtractOptions limits = PackageRules::CheckOptions(staging, {});
    EXPECT_EQ(limits.maxEntries, PackageRules::kMaxEntries);
    EXPECT_EQ(limits.maxCompressionRatio, PackageRules::kMaxCompressionRatio);
    EXPECT_EQ(limits.archiveRatioFloorBytes, PackageRules::kArchiveRatioFloorBytes);
    const auto space = PackageRules::FreeSpace(staging);
    ASSERT_TRUE(space);
    ASSERT_TRUE(limits.roomBytes);
    EXPECT_LT(*limits.roomBytes, space->freeBytes);
    EXPECT_GT(*limits.roomBytes, space->freeBytes / 2);
}

// Every container the player opens passes, as ffmpeg writes it: the fixtures' H.264 MP4 and a
// short pattern in each of the others.
TEST(PackageRulesTest, RealMoviesInEveryContainerThePlayerOpensPass) {
    test::TempDir temp;
    ASSERT_TRUE(test::MakeTestMovie(temp.Path() / "fixture.mp4", 0.4));
    EXPECT_EQ(PackageRules::CheckMovieFile(temp.Path() / "fixture.mp4"), std::nullopt);
    struct Case {
        const char* file;
        std::vector<std::string> output;  // ffmpeg's options for the output
    };
    const std::vector<Case> cases{
        {"fragmented.mp4", {"-c:v", "libx264", "-movflags", "frag_keyframe+empty_moov"}},
        {"movie.mov", {"-c:v", "libx264"}},
        {"movie.3gp", {"-c:v", "libx264"}},
        {"movie.mkv", {"-c:v", "libx264"}},
        {"movie.webm", {"-c:v", "libvpx"}},
        {"movie.ts", {"-c:v", "libx264"}},
        {"movie.m2ts", {"-c:v", "libx264", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}},
        {"movie.mpg", {"-c:v", "mpeg2video", "-f", "vob"}},
        {"movie.avi", {"-c:v", "mpeg4"}},
        {"movie.flv", {"-c:v", "libx264"}},
        {"movie.ogv", {"-c:v", "libtheora"}},
        {"movie.wmv", {"-c:v", "wmv2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                      "-i", "testsrc=s=64x32:r=10:d=0.3", "-pix_fmt", "yuv420p"};
        args.insert(args.end(), c.output.begin(), c.output.end());
        args.push_back((temp.Path() / c.file).string());
        const test::ProcessResult made = test::RunProcess("/usr/bin/ffmpeg", args);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        EXPECT_EQ(PackageRules::CheckMovieFile(temp.Path() / c.file), std::nullopt);
    }
}

// What a network sends in a movie's place is refused, each for what it looks like; QuickTime
// files that begin without an "ftyp" box still pass.
TEST(PackageRulesTest, BytesThatAreNoMovieAreRefused) {
    std::string random(1024, '\0');
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::string oneSyncByte(1024, '\x11');
    oneSyncByte[0] = '\x47';
    std::string transport(600, '\x11');
    for (std::size_t at : {0, 188, 376}) transport[at] = '\x47';
    struct Case {
        const char* label;
        std::string head;
        const char* says;  // a word of the reason; none when it passes
    };
    const std::vector<Case> cases{
        {"empty", "", "empty"},
        {"blank lines", "\r\n\r\n", "empty"},
        {"html", "<!DOCTYPE html><html><body>Sign in</body></html>", "HTML"},
        {"html after a BOM", "\xEF\xBB\xBF\r\n  <html>", "HTML"},
        {"xml", "<?xml version=\"1.0\"?><Error><Code>AuthenticationFailed</Code></Error>", "HTML"},
        {"json object", R"({"error":"Forbidden"})", "JSON"},
        {"json array", "[1,2]", "JSON"},
        {"json after a BOM", "\xEF\xBB\xBF{}", "JSON"},
        {"plain text", "OK", "text"},
        {"zip", std::string("PK\x03\x04\x14\0\0\0", 8), "zip"},
        {"wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "container"},
        {"png", "\x89PNG\r\n\x1A\n", "container"},
        {"random", random, "container"},
        {"box smaller than its header", std::string("\0\0\0\x04" "ftypisom", 12), "container"},
        {"unknown first box", std::string("\0\0\0\x18" "abcdisom", 12), "container"},
        {"one sync byte", oneSyncByte, "container"},
        {"three short packets", transport.substr(0, 377), nullptr},
        {"transport cut before its third packet", transport.substr(0, 376), "container"},
        {"quicktime without ftyp", std::string("\0\0\0\x08wide\0\0\x10\0mdat", 16), nullptr},
        {"quicktime movie first", std::string("\0\0\x01\0moov\0\0\0\x6Cmvhd", 16), nullptr},
        {"mdat with a 64-bit size", std::string("\0\0\0\x01mdat\0\0\0\x01\0\0\0\0", 16), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectJudged(PackageRules::CheckMovieStart(c.head), c.says);
    }
    test::TempDir temp;
    EXPECT_TRUE(PackageRules::CheckMovieFile(temp.Path() / "missing.mp4"));
    EXPECT_TRUE(PackageRules::CheckMovieFile(temp.Path()));
}

// A single photo passes only when it begins like an image the photo decoder reads: a real JPEG
// and PNG pass, what a network sends in a photo's place is refused for what it looks like, and
// every case is judged as the decoder's own format test judges it.
TEST(PackageRulesTest, BytesThatAreNoPhotoAreRefused) {
    PixelImage image;
    image.width = image.height = 4;
    image.rgba.assign(4 * 4 * 4, 120);
    const std::string jpeg = AsText(test::SolidJpeg(16, 8, {200, 40, 40}));
    const std::string png = AsText(EncodePng(image));
    struct Case {
        const char* label;
        std::string head;
        const char* says;  // a word of the reason; none when it passes
    };
    const std::vector<Case> cases{
        {"jpeg", jpeg, nullptr},
        {"png", png, nullptr},
        {"jpeg head only", jpeg.substr(0, 3), nullptr},
        {"empty", "", "empty"},
        {"html", "<!DOCTYPE html><html><body>Sign in</body></html>", "HTML"},
        {"html after a BOM", "\xEF\xBB\xBF\r\n  <html>", "HTML"},
        {"json object", R"({"error":"Forbidden"})", "JSON"},
        {"plain text", "OK", "text"},
        {"zip", std::string("PK\x03\x04\x14\0\0\0", 8), "zip"},
        {"movie", std::string("\0\0\0\x18" "ftypisom", 12), "image"},
        {"jpeg cut to two bytes", jpeg.substr(0, 2), ""},  // refused, whatever it is said to look like
        {"png signature broken", "\x89PNG\r\n\x1A\x0D" + png.substr(8), "image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<std::string> reason = PackageRules::CheckPhotoStart(c.head);
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.head.data()), c.head.size());
        EXPECT_EQ(reason.has_value(), DetectImageFormat(bytes) == ImageFormat::Unknown) << "judged unlike the decoder";
        ExpectJudged(reason, c.says);
    }
    test::TempDir temp;
    std::ofstream(temp.Path() / "pano.jpg", std::ios::binary) << jpeg;
    std::ofstream(temp.Path() / "portal.jpg", std::ios::binary) << "<html><body>Sign in</body></html>";
    EXPECT_EQ(PackageRules::CheckPhotoFile(temp.Path() / "pano.jpg"), std::nullopt);
    EXPECT_TRUE(PackageRules::CheckPhotoFile(temp.Path() / "portal.jpg"));
    EXPECT_TRUE(PackageRules::CheckPhotoFile(temp.Path() / "missing.jpg"));
    EXPECT_TRUE(PackageRules::CheckPhotoFile(temp.Path()));
}

}  // namespace
}  // namespace vr360
