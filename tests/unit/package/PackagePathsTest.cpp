// The package file name and play paths of a content, from its id and download URL.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/PackagePaths.h"

namespace vr360 {
namespace {

// Runs a table of contents through PackagePaths::Resolve and compares the result with strings
// written out by hand. A row holds the inputs beside the expected answer, and a row without a
// filename expects Resolve to return nothing. For the others the loop rebuilds the content's
// directory from the row's own inputs, then checks the package file and what MovieURL gives for
// each play type. A new case needs just a new row.
struct Case {
    const char* label;
    std::string contentsDir;
    std::string contentId;
    std::string url;
    // Expected: no paths at all when filename is none.
    std::optional<std::string> filename;
    bool isZip = false;
    std::string slideshowUrl;  // what "slideshow" and "picture" open
};

// Has to stand above kCases, whose rows join it into their strings: globals of one source file are
// initialised in the order they are defined.
const std::string kDir = "/data/Downlords";

// In the "query dropped" row the query itself holds a slash, so it must be cut off before the last
// slash is sought; otherwise the name would come out as "cd" instead of show.zip.
const std::vector<Case> kCases{
    {"movie", kDir, "m1", "http://h/blobs/c/movie.mp4", "movie.mp4", false, kDir + "/m1/movie.mp4"},
    {"query dropped", kDir, "s1", "http://h/blobs/c/show.zip?se=1&sig=ab/cd", "show.zip", true, kDir + "/s1/show"},
    {"fragment dropped", kDir, "t1", "http://h/a/b/tour.zip#top", "tour.zip", true, kDir + "/t1/tour"},
    {"no host", kDir, "m2", "movie.mp4", "movie.mp4", false, kDir + "/m2/movie.mp4"},
    {"only the trailing .zip goes", kDir, "s2", "http://h/c/show.zip.zip", "show.zip.zip", true, kDir + "/s2/show.zip"},
    {".zip inside the name is no zip", kDir, "v1", "http://h/c/movie.zip.mp4", "movie.zip.mp4", false,
     kDir + "/v1/movie.zip.mp4"},
    {".zip in the data directory and id", "/data.zip/Downlords", "x.zip", "http://h/c/show.zip", "show.zip", true,
     "/data.zip/Downlords/x.zip/show"},
    {"percent escapes stay literal", kDir, "p1", "http://h/c/%2e%2e", "%2e%2e", false, kDir + "/p1/%2e%2e"},
    {"a slash in the query", kDir, "q1", "http://h/c/x?y=/z.zip", "x", false, kDir + "/q1/x"},
    // Hostile package names: nothing is offered.
    {"dot dot", kDir, "h1", "http://h/c/..", std::nullopt, false, ""},
    {"dot dot before a query", kDir, "h2", "http://h/c/..?se=1", std::nullopt, false, ""},
    {"ends in a slash", kDir, "h3", "http://h/c/", std::nullopt, false, ""},
    {"only .zip", kDir, "h4", "http://h/c/.zip", std::nullopt, false, ""},
    {"hidden name", kDir, "h5", "http://h/c/.profile", std::nullopt, false, ""},
    {"backslash", kDir, "h6", "http://h/c/..\\..\\evil.zip", std::nullopt, false, ""},
    {"control character", kDir, "h7", "http://h/c/a\nb.mp4", std::nullopt, false, ""},
    {"empty URL", kDir, "h8", "", std::nullopt, false, ""},
    // Hostile content ids: nothing is offered either.
    {"id dot dot", kDir, "..", "http://h/c/movie.mp4", std::nullopt, false, ""},
    {"id dot", kDir, ".", "http://h/c/movie.mp4", std::nullopt, false, ""},
    {"id empty", kDir, "", "http://h/c/movie.mp4", std::nullopt, false, ""},
    {"id with a slash", kDir, "a/../../b", "http://h/c/movie.mp4", std::nullopt, false, ""},
    {"id hidden (a staging name)", kDir, ".staging-m1-0123abcd", "http://h/c/movie.mp4", std::nullopt, false, ""},
    {"id with a backslash", kDir, "a\\b", "http://h/c/movie.mp4", std::nullopt, false, ""},
    {"id absolute", kDir, "/etc", "http://h/c/movie.mp4", std::nullopt, false, ""},
};

TEST(PackagePaths, NamesAndPlayPathsFollowTheUrlsLastSegment) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::optional<PackagePaths> paths = PackagePaths::Resolve(c.contentsDir, c.contentId, c.url);
        // The continue keeps such a row away from the checks below, which dereference both
        // optionals.
        if (!c.filename) {
            EXPECT_FALSE(paths.has_value());
            continue;
        }
        // A fatal check, since the lines below read through paths; a failure here ends the test
        // and leaves the later rows unrun.
        ASSERT_TRUE(paths.has_value());
        EXPECT_EQ(paths->Filename, *c.filename);
        EXPECT_EQ(paths->IsZip, c.isZip);
        const std::string contentDir = c.contentsDir + "/" + c.contentId;
        EXPECT_EQ(paths->ContentDir.string(), contentDir);
        EXPECT_EQ(paths->PackageFile.string(), contentDir + "/" + *c.filename);
        // "video" names the package file even when it is a zip, so the ".zip" stays here.
        EXPECT_EQ(paths->MovieURL("video"), "file://" + contentDir + "/" + *c.filename);
        EXPECT_EQ(paths->MovieURL("slideshow"), c.slideshowUrl);
        EXPECT_EQ(paths->MovieURL("picture"), c.slideshowUrl);
        // An unknown or empty type yields no URL rather than falling back to the package file.
        EXPECT_EQ(paths->MovieURL("audio"), std::nullopt);
        EXPECT_EQ(paths->MovieURL(""), std::nullopt);
    }
}

}  // namespace
}  // namespace vr360
