// The rule that picks the file a /files/ request is served from (ResolveServedFile), on a real
// directory and a catalogue read by ParseCatalogue: only what the catalogue lists, only inside
// the directory, links followed and checked.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "server/Catalogue.h"
#include "server/RequestRules.h"
#include "support/TempDir.h"

namespace vr360::server {
namespace {

namespace fs = std::filesystem;

class ServedFileRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir.Write("root/thumbs/a.jpg", "a");
        mDir.Write("root/a:b/x.jpg", "x");
        mDir.Write("root/12:30.jpg", "t");
        mDir.Write("secret.txt", "s");
        fs::create_symlink(mDir.Path() / "secret.txt", mDir.Path() / "root/out.jpg");
        mRoot = fs::canonical(mDir.Path() / "root");
        std::string error;
        auto catalogue = ParseCatalogue(R"({"channels":[{"thumbnail_url":"thumbs/a.jpg","contents":[
            {"thumbnail_url":"./a:b/x.jpg","streaming_url":"./12:30.jpg"},
            {"thumbnail_url":"out.jpg","streaming_url":"http://example.invalid/v.mp4"}]}]})",
                                        error);
        ASSERT_TRUE(catalogue) << error;
        mCatalogue = std::move(*catalogue);
    }

    int Status(const std::string& requested) {
        return ResolveServedFile(mRoot, requested, &mCatalogue.OpenFiles).Status;
    }

    test::TempDir mDir;
    fs::path mRoot;
    Catalogue mCatalogue;
};

TEST_F(ServedFileRuleTest, ServesListedFilesInsideTheDirectoryOnly) {
    EXPECT_EQ(Status("thumbs/a.jpg"), 0);
    EXPECT_EQ(Status("thumbs//./a.jpg"), 0);
    EXPECT_EQ(Status("thumbs/../thumbs/a.jpg"), 403);
    EXPECT_EQ(Status("out.jpg"), 403);  // listed, but its link leaves the directory
    EXPECT_EQ(Status("thumbs/missing.jpg"), 404);
    EXPECT_EQ(Status(""), 404);
    EXPECT_FALSE(mCatalogue.OpenFiles.count("example.invalid/v.mp4"));
}

// Found by the catalogue_json fuzz target: "./a:b/x.jpg" was listed as "a:b/x.jpg", which the
// request side then read as a URL with the scheme "a" and refused (403), so the thumbnail the
// catalogue announced could never be fetched.
TEST_F(ServedFileRuleTest, ServesListedNamesWithAColon) {
    EXPECT_EQ(Status("a:b/x.jpg"), 0);
    EXPECT_EQ(Status("12:30.jpg"), 0);
}

}  // namespace
}  // namespace vr360::server
