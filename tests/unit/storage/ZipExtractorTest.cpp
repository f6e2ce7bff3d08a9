/*
 * Runs ZipExtractor::Extract on archives built for each test and compares both the returned result
 * and the files on disk with what is expected. Archives come from MakeZip, which talks to libzip
 * directly, or from test::WriteZip, and some are then patched byte by byte to hold what a zip
 * writer would not produce. Refusals that can be decided from names, kinds and declared sizes must
 * leave the target empty, whereas faults met while writing may leave earlier files but no partial
 * one. Limits are tested on both sides of their exact value where the sums allow it.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

#include <csignal>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/storage/SafeName.h"
#include "engine/storage/ZipExtractor.h"
#include "support/PackageFixtures.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ReadAll;

// Everything except Directory is added to the archive as an ordinary entry with data; the kind
// then shows only in the recorded Unix mode or in the encryption method.
enum class Kind { File, Directory, Symlink, Device, Fifo, Encrypted };

struct Entry {
    std::string name;
    std::string data;
    Kind kind = Kind::File;
    zip_uint32_t unixMode = 0;  // permission bits to record (0: libzip's default)
};

// Writes a real zip with libzip; names go in as given, hostile ones included.
fs::path MakeZip(const fs::path& path, const std::vector<Entry>& entries, bool store = false) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed");
    for (const Entry& entry : entries) {
        zip_int64_t index;
        if (entry.kind == Kind::Directory) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The final 0 leaves the buffer with the caller and libzip does not copy it, so
            // `entries` must stay alive and unchanged until zip_close. Iterating by value would
            // leave the source pointing at a dead string.
            zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            // With ZIP_FL_OVERWRITE a second entry of the same name replaces the first, so this
            // helper cannot produce duplicate names; the duplicate case further down patches the
            // bytes instead.
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // libzip takes over the source only when the add succeeds; after a failure it still
            // has to be freed here.
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) throw std::runtime_error("cannot add " + entry.name + ": " + zip_strerror(archive));
        const auto at = static_cast<zip_uint64_t>(index);
        if (store) zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
        zip_uint32_t mode = 0;
        switch (entry.kind) {
            case Kind::Symlink: mode = S_IFLNK | 0777; break;
            case Kind::Device: mode = S_IFCHR | 0666; break;
            case Kind::Fifo: mode = S_IFIFO | 0666; break;
            case Kind::File:
            case Kind::Encrypted: mode = entry.unixMode ? (S_IFREG | entry.unixMode) : 0; break;
            case Kind::Directory: break;
        }
        // The Unix mode sits in the upper 16 bits of the external attributes: a symbolic link's
        // 0120777 is 0xA1FF and is stored as 0xA1FF0000. A mode of 0 skips the call and keeps
        // libzip's default.
        if (mode) zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, mode << 16);
        // A libzip built without AES fails here, and the resulting exception is what lets the
        // encryption test skip itself.
        if (entry.kind == Kind::Encrypted && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret") != 0) {
            throw std::runtime_error("no encryption support");
        }
    }
    // The buffers above are read here.
    if (zip_close(archive) != 0) throw std::runtime_error(std::string("zip_close failed: ") + zip_strerror(archive));
    return path;
}

// Every path under `dir`, relative, sorted; directories end in "/".
std::vector<std::string> Tree(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // Opening a missing directory sets `ec` instead of throwing, so the result is empty both for a
    // directory that was never made and for one without content. The refusal tests accept either.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
        std::string name = fs::relative(it->path(), dir).string();
        // is_directory() follows links, so the second test keeps a link to a directory from being
        // listed as a real one.
        if (it->is_directory() && !it->is_symlink()) name += "/";
        names.push_back(name);
    }
    // Directory iteration has no defined order; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Out() lies two levels below the temporary directory and is not created here, so a plain
// extraction also has to make the parents. Zip() writes to the same package.zip on each call, so a
// second call in one test replaces the first archive.
class ZipExtractorTest : public ::testing::Test {
protected:
    test::TempDir mTemp;
    fs::path Zip(const std::vector<Entry>& entries, bool store = false) {
        return MakeZip(mTemp.Path() / "package.zip", entries, store);
    }
    fs::path Out() const { return mTemp.Path() / "staging" / "out"; }
};

TEST_F(ZipExtractorTest, ExtractsEveryEntryWithItsPathAndPlainModes) {
    // The explicit length is needed because the data starts with a zero byte, at which a plain C
    // string would end.
    const std::string binary("\0\x01\xff\x7f zip", 8);
    const std::string large(300 * 1024, 'L');  // more than one block
    const fs::path zip = Zip({
        {"Slideshow.json", R"({"images":[]})"},
        {"photos", "", Kind::Directory},
        {"photos/01.jpg", binary, Kind::File, 04777},  // setuid and world-writable in the archive
        {"photos/deep/02.jpg", large},                 // parents without directory entries
        {"empty.txt", ""},
        {"音楽/bgm.mp3", "music"},
        {"empty-dir", "", Kind::Directory},
    });
    const ZipExtractResult result = ZipExtractor::Extract(zip, Out());
    ASSERT_TRUE(result.ok) << result.error;
    // Seven entries less the two directory entries; directories that had to be made for a file's
    // path are not counted either.
    EXPECT_EQ(result.filesWritten, 5u);
    // The 5 is the length of "music"; empty.txt adds nothing.
    EXPECT_EQ(result.bytesWritten, binary.size() + large.size() + 5 + std::strlen(R"({"images":[]})"));
    // The order is by byte value: "empty-dir/" comes before "empty.txt" because "-" sorts before
    // ".", and the non-ASCII name comes last.
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"Slideshow.json", "empty-dir/", "empty.txt", "photos/",
                                                     "photos/01.jpg", "photos/deep/", "photos/deep/02.jpg",
                                                     "音楽/", "音楽/bgm.mp3"}));
    EXPECT_EQ(ReadAll(Out() / "photos/01.jpg"), binary);
    EXPECT_EQ(ReadAll(Out() / "photos/deep/02.jpg"), large);
    struct stat info;
    ASSERT_EQ(::stat((Out() / "photos/01.jpg").c_str(), &info), 0);
    // 07022 covers setuid, setgid, the sticky bit and write access for group and others. The
    // archive's 04777 would leave 04022 here.
    EXPECT_EQ(info.st_mode & 07022, 0u) << std::oct << info.st_mode;  // no setuid, not group/world writable
}

TEST_F(ZipExtractorTest, OverwritesExistingFilesAndNeverFollowsLinksInTheDirectory) {
    mTemp.Write("outside/secret.txt", "keep me");
    mTemp.Write("outside/dir/x.txt", "keep me too");
    fs::create_directories(Out() / "sub");
    // The old text is longer than the new, so writing over it without truncating would leave a
    // visible tail.
    mTemp.Write("staging/out/a.txt", "old a, longer than the new one");
    mTemp.Write("staging/out/sub/b.txt", "old b");
    // Two kinds of link are planted: one where a file is to be written and one where a parent
    // directory is expected. Both must be replaced by a real file or directory; writing through
    // them would change the files under "outside", which are compared at the end.
    fs::create_symlink(mTemp.Path() / "outside/secret.txt", Out() / "link.txt");
    fs::create_symlink(mTemp.Path() / "outside/dir", Out() / "linkdir");

    const fs::path zip = Zip({{"a.txt", "new a"}, {"sub/b.txt", "new b"}, {"link.txt", "into the link"},
                              {"linkdir/x.txt", "through the linked directory"}});
    const ZipExtractResult result = ZipExtractor::Extract(zip, Out());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadAll(Out() / "a.txt"), "new a");
    EXPECT_EQ(ReadAll(Out() / "sub/b.txt"), "new b");
    EXPECT_FALSE(fs::is_symlink(Out() / "link.txt"));
    EXPECT_EQ(ReadAll(Out() / "link.txt"), "into the link");
    EXPECT_FALSE(fs::is_symlink(Out() / "linkdir"));
    EXPECT_EQ(ReadAll(Out() / "linkdir/x.txt"), "through the linked directory");
    EXPECT_EQ(ReadAll(mTemp.Path() / "outside/secret.txt"), "keep me");
    EXPECT_EQ(ReadAll(mTemp.Path() / "outside/dir/x.txt"), "keep me too");
}

// `badEntry` is the exact name expected in the result, `rule` a piece of the error text, and `cap`
// the total size limit, with an empty value leaving it unset.
struct RefusalCase {
    const char* label;
    std::vector<Entry> entries;
    std::string badEntry;
    const char* rule;
    std::optional<std::uint64_t> cap;
};

// Each archive starts with a harmless entry: nothing at all may be written when a later one is
// refused.
TEST_F(ZipExtractorTest, HostileEntriesAreRefusedBeforeAnythingIsWritten) {
    const Entry good{"good.txt", "fine"};
    // Where two entries clash, the file is the one named, even if the entry that needs the
    // directory comes later: "a" is reported, not "a/b". The name "..\x" breaks more than one
    // rule, and the text expected for it is "leading". In the last row the 4 bytes of good.txt and
    // the 5000 of big.bin exceed 4096, and the entry that crosses the cap is named.
    std::vector<RefusalCase> cases = {
        {"parent path", {good, {"../x", "escape"}}, "../x", "\"..\" is no name", {}},
        {"parent inside", {good, {"a/../../x", "escape"}}, "a/../../x", "\"..\" is no name", {}},
        {"absolute path", {good, {"/abs", "escape"}}, "/abs", "absolute path", {}},
        {"backslash", {good, {"a\\b", "x"}}, "a\\b", "backslash", {}},
        {"backslash parent", {good, {"..\\x", "x"}}, "..\\x", "leading", {}},
        {"drive letter", {good, {"C:/x", "x"}}, "C:/x", "drive letter", {}},
        {"hidden name", {good, {"photos/.x", "x"}}, "photos/.x", "leading \".\"", {}},
        {"control character", {good, {"a\nb", "x"}}, "a\nb", "control character", {}},
        {"empty component", {good, {"a//b", "x"}}, "a//b", "empty name", {}},
        {"symbolic link", {good, {"link", "/etc/passwd", Kind::Symlink}}, "link", "symbolic link", {}},
        {"device", {good, {"dev", "", Kind::Device}}, "dev", "device file", {}},
        {"fifo", {good, {"pipe", "", Kind::Fifo}}, "pipe", "special file", {}},
        {"file then directory", {good, {"a", "file"}, {"a/b", "x"}}, "a", "needs a directory", {}},
        {"directory then file", {good, {"d", "", Kind::Directory}, {"d", "x"}}, "d", "needs a directory", {}},
        {"declared over the cap", {good, {"big.bin", std::string(5000, 'b')}}, "big.bin", "declared sizes exceed", 4096},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a directory of its own, apart from the fixture's, so that its full
        // listing can be compared with the archive alone.
        test::TempDir temp;
        const fs::path zip = MakeZip(temp.Path() / "hostile.zip", c.entries);
        // Neither "a" nor "b" exists, so the last check of the loop also shows that a refusal does
        // not even create the target's parents.
        const fs::path out = temp.Path() / "a" / "b" / "out";
        Log::ClearHistory();
        ZipExtractOptions options;
        options.maxTotalBytes = c.cap;
        const ZipExtractResult result = ZipExtractor::Extract(zip, out, options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.entry, c.badEntry);
        EXPECT_NE(result.error.find(c.rule), std::string::npos) << result.error;
        // The message carries the name as SafeName::Quote renders it, while `result.entry` holds
        // it raw.
        EXPECT_NE(result.error.find(SafeName::Quote(c.badEntry)), std::string::npos) << result.error;
        EXPECT_TRUE(Log::Contains(result.error));
        EXPECT_TRUE(Tree(out).empty());
        // Nothing appeared next to or above the target either.
        EXPECT_EQ(Tree(temp.Path()), std::vector<std::string>{"hostile.zip"});
    }
}

// The rules on top of the names and kinds: limits given in the options, and names that are
// not UTF-8 or that another entry has already (also in another case). Each row names the rule
// (as a ZipFailure) and the entry; nothing may be written.
struct RuleCase {
    const char* label;
    std::vector<test::ZipEntry> entries;
    std::function<void(const fs::path&)> patch;
    std::function<void(ZipExtractOptions&)> limit;
    ZipFailure failure;
    std::string badEntry;
};

TEST_F(ZipExtractorTest, PackageRulesRefuseBeforeAnythingIsWritten) {
    const test::ZipEntry good{"good.txt", "fine"};
    const std::string zeros(1 << 20, '\0');
    // The limits are missed by the smallest step: four entries against 3, 2000 bytes against 1999,
    // and 16384 bytes of blocks against 16383. For names that differ in case the later entry is
    // blamed, even if only their parent directories differ; for a file against a directory it is
    // the file. The Cyrillic pair shows that comparing ASCII letters alone is not enough.
    const std::vector<RuleCase> cases = {
        {"too many entries", {good, {"b.txt", "b"}, {"c", "", test::ZipEntry::Kind::Directory}, {"c/d.txt", "d"}}, {},
         [](ZipExtractOptions& o) { o.maxEntries = 3; }, ZipFailure::TooManyEntries, ""},
        {"an entry over the entry limit", {good, {"big.bin", std::string(2000, 'b')}}, {},
         [](ZipExtractOptions& o) { o.maxEntryBytes = 1999; }, ZipFailure::EntryTooLarge, "big.bin"},
        {"a declared bomb", {good, {"bomb.bin", zeros}}, {},
         [](ZipExtractOptions& o) { o.maxCompressionRatio = 100; o.ratioFloorBytes = 64 * 1024; },
         ZipFailure::CompressionRatio, "bomb.bin"},
        {"over the room on the disk", {good, {"a/b.txt", "b"}, {"a/c.txt", "c"}}, {},
         // Three files and one directory take four blocks.
         [](ZipExtractOptions& o) { o.roomBytes = 4 * 4096 - 1; o.blockBytes = 4096; }, ZipFailure::NoRoom, ""},
        {"the same name twice", {good, {"dup.txt", "first"}, {"dvp.txt", "second"}},
         [](const fs::path& zip) { test::ReplaceInZip(zip, "dvp.txt", "dup.txt"); }, {}, ZipFailure::DuplicateName, "dup.txt"},
        {"names that differ in case", {good, {"photos/Sky.JPG", "a"}, {"photos/sky.jpg", "b"}}, {}, {},
         ZipFailure::DuplicateName, "photos/sky.jpg"},
        {"directories that differ in case", {good, {"Photos/a.jpg", "a"}, {"photos/b.jpg", "b"}}, {}, {},
         ZipFailure::DuplicateName, "photos/b.jpg"},
        {"Cyrillic names that differ in case", {good, {"\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE.jpg", "a"}, {"\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.jpg", "b"}},
         {}, {}, ZipFailure::DuplicateName, "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.jpg"},
        {"a file and a directory that differ in case", {good, {"Notes", "a file"}, {"notes/x.txt", "x"}}, {}, {},
         ZipFailure::FileDirectoryClash, "Notes"},
        {"a name that is not UTF-8", {good, {"caf#.jpg", "x"}},
         [](const fs::path& zip) { test::ReplaceInZip(zip, "caf#.jpg", "caf\xE9.jpg"); }, {}, ZipFailure::NotUtf8,
         "caf\xE9.jpg"},
        {"an unknown compression method", {good, {"text.txt", std::string(5000, 't')}},
         [](const fs::path& zip) { test::SetZipMethod(zip, 6); }, {}, ZipFailure::UnknownMethod, "good.txt"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir temp;
        const fs::path zip = temp.Path() / "hostile.zip";
        test::WriteZip(zip, c.entries);
        // Patching has to come after the archive is written. The replacement names are as long as
        // the ones they replace, "dvp.txt" and "dup.txt" being 7 bytes each, so the lengths and
        // offsets stored in the zip stay right.
        if (c.patch) c.patch(zip);
        ZipExtractOptions options;
        if (c.limit) c.limit(options);
        const fs::path out = temp.Path() / "out";
        const ZipExtractResult result = ZipExtractor::Extract(zip, out, options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, c.failure) << result.error;
        EXPECT_EQ(result.entry, c.badEntry) << result.error;
        EXPECT_TRUE(Tree(out).empty());
    }
}

// Many entries, each just at the ratio's floor, shrink together as a bomb does: the archive's
// ratio is judged as a whole, past a floor of its own, before anything is written.
TEST_F(ZipExtractorTest, TheCompressionRatioCountsOverTheWholeArchive) {
    std::vector<test::ZipEntry> entries;
    // Forty entries of 1 MiB make 40 MiB of zeros, and deflate shrinks zeros by far more than 100
    // to 1.
    for (int i = 0; i < 40; ++i) entries.push_back({"zeros/" + std::to_string(i) + ".bin", std::string(1 << 20, '\0')});
    const fs::path zip = mTemp.Path() / "many.zip";
    test::WriteZip(zip, entries);
    ZipExtractOptions options;
    options.maxCompressionRatio = 100;
    options.ratioFloorBytes = 1 << 20;          // each entry is at it, so each passes alone
    options.archiveRatioFloorBytes = 32 << 20;  // the 40 MiB together are past it
    ZipExtractResult result = ZipExtractor::Extract(zip, Out(), options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure, ZipFailure::CompressionRatio) << result.error;
    // No entry is at fault alone, so none is named.
    EXPECT_EQ(result.entry, "");
    EXPECT_NE(result.error.find("the entries together declare a compression ratio over 100 to 1"), std::string::npos)
        << result.error;
    EXPECT_TRUE(Tree(Out()).empty());
    // The same archive under a floor it does not pass, and without one, is extracted.
    options.archiveRatioFloorBytes = 40 << 20;
    // Each extraction that should succeed gets a fresh directory, so the runs do not affect one
    // another.
    result = ZipExtractor::Extract(zip, mTemp.Path() / "at-floor", options);
    EXPECT_TRUE(result.ok) << result.error;
    // Without a value the check over the whole archive is off, while the limit for single entries
    // remains.
    options.archiveRatioFloorBytes.reset();
    result = ZipExtractor::Extract(zip, mTemp.Path() / "no-floor", options);
    EXPECT_TRUE(result.ok) << result.error;
}

TEST_F(ZipExtractorTest, AnArchiveAtEveryLimitExactlyPasses) {
    // Four entries; the largest file 2000 bytes; 1 MiB of zeros (a bomb's ratio) at the ratio's
    // floor; names alike but in other directories; a directory named by its own entry and as
    // the parent of another; all in five blocks of room.
    const fs::path zip = mTemp.Path() / "edge.zip";
    test::WriteZip(zip, {{"photos/", "", test::ZipEntry::Kind::Directory},
                         {"photos/Sky.jpg", std::string(2000, 's')},
                         {"other/sky.jpg", "s"},
                         {"zeros.bin", std::string(1 << 20, '\0')}});
    ZipExtractOptions options;
    options.maxEntries = 4;
    options.maxEntryBytes = 1 << 20;
    // The sum is 1050577 bytes, the three files to the byte; the directory entry adds nothing.
    options.maxTotalBytes = 2000 + 1 + (1 << 20);
    options.maxCompressionRatio = 100;
    options.ratioFloorBytes = 1 << 20;
    options.blockBytes = 4096;
    // Files are rounded up to whole blocks: 2000 bytes and 1 byte take 4096 each, while 1 MiB is
    // already 256 full blocks. "photos" must count once, though it has its own entry and is also
    // the parent of a file; counted twice, it would need one block more than there is.
    options.roomBytes = 4 * 4096 + (1 << 20);  // two directories, two one-block files, the zeros
    const ZipExtractResult result = ZipExtractor::Extract(zip, Out(), options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.filesWritten, 3u);
}

TEST_F(ZipExtractorTest, EncryptedEntriesAreRefused) {
    fs::path zip;
    try {
        zip = Zip({{"good.txt", "fine"}, {"locked.txt", "secret", Kind::Encrypted}});
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "libzip without encryption";
    }
    const ZipExtractResult result = ZipExtractor::Extract(zip, Out());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.entry, "locked.txt");
    EXPECT_NE(result.error.find("encrypted"), std::string::npos) << result.error;
    // good.txt comes first in the archive and is still not written, so encryption is found before
    // extraction starts.
    EXPECT_TRUE(Tree(Out()).empty());
}

// Patches the uncompressed size of the only entry in both its local and its central header.
void LieAboutSize(const fs::path& zip, std::uint32_t size) {
    std::string bytes = ReadAll(zip);
    auto patch = [&](const char* signature, std::size_t offset) {
        // This finds the first match only, which is why the archive must hold a single entry.
        const std::size_t at = bytes.find(std::string(signature, 4));
        // ASSERT_NE returns from the enclosing void function, here the lambda, so a failure skips
        // this patch but does not end the test.
        ASSERT_NE(at, std::string::npos);
        // The uncompressed size is at byte 22 of the local header and byte 24 of the central one.
        // A claimed size of 100 is stored as 64 00 00 00 in hex.
        std::memcpy(&bytes[at + offset], &size, 4);  // little-endian, as zip is
    };
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
}

// `mostBytesWritten` is an upper bound for the reported count, not an exact figure, because how
// much reaches the disk before the mismatch is noticed depends on the block size.
struct LyingHeaderCase {
    const char* label;
    std::uint32_t claimed;
    std::optional<std::uint64_t> cap;
    const char* error;
    std::uint64_t mostBytesWritten;
};

TEST_F(ZipExtractorTest, SizesAreCountedAsWrittenNotTakenFromTheHeaders) {
    constexpr std::uint64_t kBlock = 64 * 1024;
    // A claim of 100 bytes passes the 64 KiB cap on declared sizes, so only counting while writing
    // can catch the 4 MiB behind it; at most one block beyond the claim is allowed, 100 + 65536
    // bytes. A claim that is too large shows only at the end of the data, so there the whole
    // 4194304 bytes may have been written.
    const LyingHeaderCase cases[] = {
        {"claims less, within the cap", 100, 64 * 1024, "more than the 100 bytes its header says", 100 + kBlock},
        {"claims less, no cap", 100, {}, "more than the 100 bytes its header says", 100 + kBlock},
        {"claims more", 8u << 20, {}, "holds 4194304 bytes, its header says 8388608", 4u << 20},
    };
    for (const LyingHeaderCase& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir temp;
        // 4 MiB of zeros deflate to a few KiB; the headers then claim another size.
        const fs::path zip = MakeZip(temp.Path() / "bomb.zip", {{"bomb.bin", std::string(4 << 20, '\0')}});
        LieAboutSize(zip, c.claimed);
        ZipExtractOptions options;
        options.maxTotalBytes = c.cap;
        const ZipExtractResult result = ZipExtractor::Extract(zip, temp.Path() / "out", options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.entry, "bomb.bin");
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_LE(result.bytesWritten, c.mostBytesWritten);
        EXPECT_FALSE(fs::exists(temp.Path() / "out" / "bomb.bin"));  // no partial file stays
    }
}

TEST_F(ZipExtractorTest, TheCapCountsEveryEntryTogether) {
    const fs::path zip = Zip({{"a.bin", std::string(3000, 'a')}, {"b.bin", std::string(3000, 'b')}});
    ZipExtractOptions options;
    // 3000 + 3000 is exactly 6000, which passes. One byte less makes the second file the one that
    // crosses the cap, though each alone is well within it.
    options.maxTotalBytes = 6000;
    EXPECT_TRUE(ZipExtractor::Extract(zip, Out(), options).ok);
    options.maxTotalBytes = 5999;
    const ZipExtractResult result = ZipExtractor::Extract(zip, mTemp.Path() / "second", options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.entry, "b.bin");
}

// Failures of the archive or the disk: values with the entry named, never a throw.
TEST_F(ZipExtractorTest, BrokenArchivesAndFullDisksAreErrors) {
    mTemp.Write("not-a.zip", "PK but not really a zip at all");
    ZipExtractResult notZip = ZipExtractor::Extract(mTemp.Path() / "not-a.zip", Out());
    EXPECT_FALSE(notZip.ok);
    // The failure concerns the archive itself, so there is no entry to name.
    EXPECT_TRUE(notZip.entry.empty());
    EXPECT_NE(notZip.error.find("cannot open the archive"), std::string::npos) << notZip.error;

    ZipExtractResult missing = ZipExtractor::Extract(mTemp.Path() / "missing.zip", Out());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("cannot open the archive"), std::string::npos) << missing.error;

    // small.txt comes first and fits under the 64 KiB limit set below; video.mp4, at 256 KiB, does
    // not.
    const fs::path zip = Zip({{"small.txt", "tiny"}, {"video.mp4", std::string(256 * 1024, 'v')}});
    mTemp.Write("occupied", "a file where the directory should be");
    ZipExtractResult blocked = ZipExtractor::Extract(zip, mTemp.Path() / "occupied");
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error.find("cannot make the directory"), std::string::npos) << blocked.error;

    // A file-size limit makes write() fail as a full disk does (root is not stopped by modes).
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ would end the test process; ignored, it turns into a failed
    // write().
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    const ZipExtractResult full = ZipExtractor::Extract(zip, Out());
    // The limit and the handler belong to the process, so both are put back before anything is
    // checked.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.entry, "video.mp4");
    EXPECT_NE(full.error.find("cannot write"), std::string::npos) << full.error;
    // The file-size limit is reported under the same failure as a lack of disk space.
    EXPECT_EQ(full.failure, ZipFailure::NoRoom);
    EXPECT_FALSE(fs::exists(Out() / "video.mp4"));
    // Files finished before the failure stay; only the partial one is removed. A refusal made in
    // advance, in contrast, leaves nothing.
    EXPECT_EQ(ReadAll(Out() / "small.txt"), "tiny");
}

TEST_F(ZipExtractorTest, AStopRequestEndsTheExtraction) {
    const fs::path zip = Zip({{"a.txt", "a"}});
    std::stop_source stop;
    // The stop is requested before Extract is called, so the outcome does not depend on timing.
    stop.request_stop();
    ZipExtractOptions options;
    options.stop = stop.get_token();
    const ZipExtractResult result = ZipExtractor::Extract(zip, Out(), options);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cancelled"), std::string::npos);
    EXPECT_FALSE(fs::exists(Out() / "a.txt"));
}

}  // namespace
}  // namespace vr360
