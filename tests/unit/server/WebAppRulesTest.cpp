// The rules of the web app's replies (server/WebAppFiles.h) on a real directory: which file a
// path names (never a dot-file or one outside the folder), which coding is sent for an
// Accept-Encoding, when the client's copy is still good (304), and what may be cached for long.

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "server/WebAppFiles.h"
#include "support/TempDir.h"

namespace vr360::server {
namespace {

namespace fs = std::filesystem;

// A coding is accepted when the header names it, or "*", with a quality above 0. The coding's own
// entry beats "*", so "br;q=0, *" refuses br. A quality above 1 or one that is no number refuses
// the coding, and names are compared whole, so "brotli" is not "br".
TEST(WebAppRulesTest, AcceptEncodingIsReadWithItsQualities) {
    struct Case {
        const char* header;
        const char* coding;
        bool accepted;
    };
    for (const Case& c : {Case{"gzip, deflate, br", "br", true}, Case{"gzip, deflate, br", "gzip", true},
                          Case{"gzip;q=0.5", "br", false}, Case{"br;q=0", "br", false}, Case{"BR;Q=0.1", "br", true},
                          Case{"*", "br", true}, Case{"*;q=0", "gzip", false}, Case{"br;q=0, *", "br", false},
                          Case{"identity", "gzip", false}, Case{"", "gzip", false}, Case{"gzip;q=2", "gzip", false},
                          Case{"gzip;q=x", "gzip", false}, Case{" gzip ; q=0.8 ,br", "gzip", true},
                          Case{"brotli", "br", false}})
        EXPECT_EQ(AcceptsEncoding(c.header, c.coding), c.accepted) << c.header << " / " << c.coding;
}

// A hashed name has a stem, a separator (".", "-" or "_"), a run of hex digits and then an
// extension. The refused names each miss one part: "3f2a9c0" has seven digits, "3f2a9g01" holds a
// "g", "vr360.3f2a9c01" has no extension after the digits, and "deadbeefcafe.js" has no stem
// before them.
TEST(WebAppRulesTest, OnlyNamesWithAContentHashAreCachedForLong) {
    for (const char* name : {"vr360.3f2a9c01.wasm", "app-0123abcd.js", "x.0123456789abcdef.data", "a_deadbeef.css"})
        EXPECT_TRUE(IsHashedName(name)) << name;
    for (const char* name : {"vr360.wasm", "index.html", "sw.js", "vr360.3f2a9c0.wasm", "vr360.3f2a9c01",
                             "deadbeefcafe.js", "vr360.3f2a9g01.js", "manifest.webmanifest"})
        EXPECT_FALSE(IsHashedName(name)) << name;
}

// The header may be a list, and the weak prefix W/ is ignored when comparing. Tags must be equal
// as a whole: "a-1-br" starts like "a-1" but names another coding's copy.
TEST(WebAppRulesTest, IfNoneMatchNamesTheTagOrAll) {
    EXPECT_TRUE(MatchesEtag("\"a-1\"", "\"a-1\""));
    EXPECT_TRUE(MatchesEtag("\"x\", W/\"a-1\"", "\"a-1\""));
    EXPECT_TRUE(MatchesEtag("*", "\"a-1\""));
    EXPECT_FALSE(MatchesEtag("\"a-1-br\"", "\"a-1\""));
    EXPECT_FALSE(MatchesEtag("", "\"a-1\""));
}

class WebAppFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir.Write("web/index.html", "<html>page</html>");
        mDir.Write("web/vr360.wasm", std::string(1000, 'w'));
        // The compressed forms are only marker text. The tests look at which file is picked, so
        // the bytes need not decompress.
        mDir.Write("web/vr360.wasm.br", "BR");
        mDir.Write("web/vr360.wasm.gz", "GZ");
        mDir.Write("web/vr360.js", "js");
        mDir.Write("web/vr360.js.gz", "old gz");
        mDir.Write("web/sub/index.html", "sub");
        mDir.Write("web/.hidden", "h");
        mDir.Write("web/.git/config", "g");
        mDir.Write("secret.txt", "s");
        fs::create_symlink(mDir.Path() / "secret.txt", mDir.Path() / "web/out.txt");
        fs::create_symlink(mDir.Path() / "web/index.html", mDir.Path() / "web/alias.html");
        // The .gz of vr360.js is older than the file: a build that has not compressed it again yet.
        SetAge("web/vr360.js.gz", 100);
    }
    // Sets both access and modification time relative to now. A negative value gives a time in the
    // future: 100 means 100 seconds ago, -5 means five seconds ahead.
    void SetAge(const std::string& relative, int secondsAgo) {
        struct timeval times[2];
        gettimeofday(&times[0], nullptr);
        times[0].tv_sec -= secondsAgo;
        times[1] = times[0];
        ASSERT_EQ(utimes((mDir.Path() / relative).c_str(), times), 0);
    }
    // Builds a new WebAppFiles for each request, so a test can change files between two calls and
    // no state of an earlier object carries over.
    WebAppReply Get(const std::string& path, const std::string& accept = "", const std::string& tag = "") {
        return WebAppFiles(mDir.Path() / "web").Resolve(path, accept, tag);
    }
    test::TempDir mDir;
};

TEST_F(WebAppFilesTest, PathsNameOnlyPlainFilesInsideTheFolder) {
    EXPECT_EQ(Get("/").File.filename(), "index.html");
    EXPECT_EQ(Get("/").ContentType, "text/html; charset=utf-8");
    // The expected path is made canonical too, because the temporary directory may itself be
    // reached through a link and the plain path would then differ.
    EXPECT_EQ(Get("/sub/").File, fs::canonical(mDir.Path() / "web/sub/index.html"));
    EXPECT_EQ(Get("/alias.html").Status, 200);  // a link that stays inside
    // Dot-files, "." and ".." segments, links leading out, a directory without its final slash,
    // doubled slashes, a missing leading slash and backslashes all get the same 404.
    // "/sub/../index.html" is refused although it would end at a file inside the folder.
    for (const char* path : {"/.hidden", "/.git/config", "/../secret.txt", "/sub/../index.html", "/out.txt", "/sub",
                             "/missing.js", "//index.html", "index.html", "", "/sub/./index.html", "/a\\b"})
        EXPECT_EQ(Get(path).Status, 404) << path;
    EXPECT_EQ(WebAppFiles(mDir.Path() / "nothing").Resolve("/", "", "").Status, 404);
    EXPECT_FALSE(WebAppFiles(mDir.Path() / "nothing").Available());
}

TEST_F(WebAppFilesTest, TheSmallestAcceptedCodingIsSentAndTheTagFollowsIt) {
    // Both compressed forms are two bytes long here, so their size cannot decide; br is expected
    // ahead of gzip when the client takes both.
    const WebAppReply br = Get("/vr360.wasm", "gzip, deflate, br");
    EXPECT_EQ(br.ContentEncoding, "br");
    EXPECT_EQ(br.File.filename(), "vr360.wasm.br");
    EXPECT_EQ(br.ContentType, "application/wasm");
    EXPECT_TRUE(br.VaryEncoding);
    const WebAppReply gzip = Get("/vr360.wasm", "gzip");
    EXPECT_EQ(gzip.ContentEncoding, "gzip");
    const WebAppReply plain = Get("/vr360.wasm", "identity");
    EXPECT_EQ(plain.ContentEncoding, "");
    EXPECT_EQ(plain.File.filename(), "vr360.wasm");
    EXPECT_NE(br.ETag, gzip.ETag);
    EXPECT_NE(gzip.ETag, plain.ETag);
    // A compressed form older than its file is not sent.
    const WebAppReply js = Get("/vr360.js", "gzip");
    EXPECT_EQ(js.ContentEncoding, "");
    EXPECT_EQ(js.File.filename(), "vr360.js");
    // The only compressed form is stale, so the reply is the same for every Accept-Encoding and
    // need not vary by it.
    EXPECT_FALSE(js.VaryEncoding);
}

TEST_F(WebAppFilesTest, TheClientsCopyIsKeptUntilTheFileChanges) {
    const WebAppReply first = Get("/index.html");
    ASSERT_EQ(first.Status, 200);
    EXPECT_EQ(first.CacheControl, "no-cache");
    EXPECT_EQ(Get("/index.html", "", first.ETag).Status, 304);
    // The coding is part of the tag: a gzip copy is not the plain file.
    const WebAppReply gzip = Get("/vr360.wasm", "gzip");
    EXPECT_EQ(Get("/vr360.wasm", "", gzip.ETag).Status, 200);
    EXPECT_EQ(Get("/vr360.wasm", "gzip", gzip.ETag).Status, 304);
    // A new build: the same size, another time.
    mDir.Write("web/index.html", "<html>PAGE</html>");
    // The rewritten page has the same 17 bytes as before, and a quick rewrite could land on the
    // same timestamp. Moving the time five seconds ahead makes sure that the tag must change.
    SetAge("web/index.html", -5);
    EXPECT_EQ(Get("/index.html", "", first.ETag).Status, 200);
}

TEST_F(WebAppFilesTest, HashedNamesAreImmutable) {
    mDir.Write("web/vr360.0123abcd.wasm", "w");
    // "0123abcd" is eight hex digits, so the name counts as hashed; 31536000 seconds are 365 days.
    EXPECT_EQ(Get("/vr360.0123abcd.wasm").CacheControl, "public, max-age=31536000, immutable");
}

TEST(WebAppMediaTypesTest, TheAppsFilesHaveTheirTypes) {
    // The extension is matched in any case; an unknown or absent one falls back to
    // application/octet-stream.
    EXPECT_EQ(WebMediaTypeOf("a.WASM"), "application/wasm");
    EXPECT_EQ(WebMediaTypeOf("manifest.webmanifest"), "application/manifest+json");
    EXPECT_EQ(WebMediaTypeOf("sw.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(WebMediaTypeOf("vr360.data"), "application/octet-stream");
    EXPECT_EQ(WebMediaTypeOf("noextension"), "application/octet-stream");
}

}  // namespace
}  // namespace vr360::server
