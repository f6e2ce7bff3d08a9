// `vr360-server check DIR` end to end, the real binary against real files: the demo catalogue
// checks clean, and each way a publisher can break a catalogue gives its one finding line
// (naming the content or channel and the file) and the exit code that says whether the app
// would fail. `serve` logs the same findings when it loads and when it reloads.

#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/demo/ImageFiles.h"
#include "server/demo/Raster.h"
#include "support/MediaFiles.h"
#include "support/PictureBombs.h"
#include "support/PackageFixtures.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Runs the built server binary to its end and hands back its exit code and its output. A failed
// run is an ordinary result here: the callers compare both values themselves, since many cases
// expect a non-zero code.
test::ProcessResult Server(const std::vector<std::string>& args) {
    return test::RunProcess(test::BuildArtifact("server/vr360-server"), args, 120);
}

// Reads in binary so that packages and movies come back byte for byte. A file that cannot be
// opened gives an empty string and no failure of its own; a JSON edit built on it then throws when
// it parses the empty text.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's whole content. The stream is a temporary, so it is flushed and closed at the
// end of the statement, and a server process started next reads the complete file.
void WriteFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The entries of a zip, by name in archive order, directories with a trailing "/".
std::vector<test::ZipEntry> ReadZip(const fs::path& path) {
    std::vector<test::ZipEntry> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty list, which EditZip turns into a test
    // failure.
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        test::ZipEntry entry;
        entry.name = zip_get_name(archive, i, 0);
        // The name is tested for emptiness first because back() on an empty string is undefined. A
        // directory entry carries no data, so nothing is read for it.
        if (!entry.name.empty() && entry.name.back() == '/') {
            entry.kind = test::ZipEntry::Kind::Directory;
        } else {
            zip_stat_t stat;
            zip_stat_index(archive, i, 0, &stat);
            // stat.size is the uncompressed size, so the buffer holds the whole entry and one read
            // fills it. Edits then work on the plain bytes and not on the compressed ones.
            entry.data.resize(stat.size);
            zip_file_t* file = zip_fopen_index(archive, i, 0);
            zip_fread(file, entry.data.data(), stat.size);
            zip_fclose(file);
        }
        entries.push_back(std::move(entry));
    }
    zip_close(archive);
    return entries;
}

// Rewrites the zip with `edit` applied to its entries.
void EditZip(const fs::path& path, const std::function<void(std::vector<test::ZipEntry>&)>& edit) {
    // Names and data are all in memory from here on, which is what allows the file to be removed
    // before it is written again.
    std::vector<test::ZipEntry> entries = ReadZip(path);
    // Stops before the package is removed when nothing could be read. The fatal assertion needs a
    // function that returns void, and it leaves this function alone: the caller goes on.
    ASSERT_FALSE(entries.empty()) << path;
    edit(entries);
    // With the old file gone the new archive holds just the edited list, so an entry that the edit
    // renamed or dropped cannot linger.
    fs::remove(path);
    test::WriteZip(path, entries);
}

// Declared early because EditPackage needs it, while the definition has to follow EditJson.
void EditCatalogue(const fs::path& dir, const std::function<void(Json&)>& edit);

// Rewrites a package of the catalogue in `dir` and gives its content the new file_size, as a
// publisher who rebuilds a package does.
void EditPackage(const fs::path& dir, const std::string& package,
                 const std::function<void(std::vector<test::ZipEntry>&)>& edit) {
    // The package is rewritten first, as the size recorded below is measured on the new file.
    EditZip(dir / package, edit);
    // Kept as text because the catalogue's records hold their values as strings; a number in place
    // of text is a finding in itself, as the title case below shows.
    const std::string size = std::to_string(fs::file_size(dir / package));
    EditCatalogue(dir, [&](Json& j) {
        // Contents are matched by download_url across the channels, so a package that several
        // contents share would have its size updated in each of them.
        for (auto& channel : j["channels"])
            for (auto& content : channel["contents"])
                if (content["download_url"] == package) content["file_size"] = size;
    });
}

// Returns a reference into `entries`, so that edits through it reach the list. It is valid until
// the vector grows: finish with it, or copy from it, before pushing another entry.
test::ZipEntry& EntryNamed(std::vector<test::ZipEntry>& entries, const std::string& name) {
    for (auto& entry : entries)
        if (entry.name == name) return entry;
    // ADD_FAILURE marks the test as failed and goes on; the fatal FAIL() cannot be used in a
    // function that returns a value.
    ADD_FAILURE() << "no entry " << name;
    // Static so that there is something to refer to after the return. It is one object for all
    // calls, so what a caller writes into it stays there.
    static test::ZipEntry none;
    return none;
}

// Parses, edits and writes back in place. The ordered Json type keeps the keys in their order, but
// the layout becomes that of dump(2), and text that is not JSON throws. Number types survive: an
// int is written as 2 and a double as 2.0, a difference some cases below depend on.
void EditJson(std::string& text, const std::function<void(Json&)>& edit) {
    Json json = Json::parse(text);
    edit(json);
    text = json.dump(2);
}

// Changes catalogue.json in place. Since the result is always well-formed JSON, the case with a
// syntax error writes its text directly with WriteFile instead.
void EditCatalogue(const fs::path& dir, const std::function<void(Json&)>& edit) {
    std::string text = ReadFile(dir / "catalogue.json");
    EditJson(text, edit);
    WriteFile(dir / "catalogue.json", text);
}

// A JPEG of the given size made from an untouched raster, for cases where the dimensions matter
// and the picture does not. If encoding fails, the test is marked failed and an empty string comes
// back.
std::string JpegOf(int width, int height) {
    server::demo::Raster raster(width, height);
    std::string error;
    auto bytes = server::demo::EncodeJpeg(raster, 50, error);
    EXPECT_TRUE(bytes) << error;
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The demo catalogue is produced once by the server's own demo-content command and then only read.
// Tests that change anything work on FreshCopy's copy in mScratch, so neither their order nor a
// failure in one of them affects another.
class CheckCommand : public ::testing::Test {
protected:
    // One demo catalogue for the suite; every test breaks a copy of it.
    static void SetUpTestSuite() {
        demo = new test::TempDir;
        // Under the usual umask, in a directory others may enter, as a publisher's catalogue is:
        // files nginx's workers could not read are warned about.
        fs::permissions(demo->Path(), fs::perms(0755));
        // The umask belongs to the whole process and is inherited by the server it starts. With
        // 022 files come out as 0644 and directories as 0755 at most; under a runner's 077 they
        // would be closed to others, and the check's warnings about that would spoil the cases
        // that expect no problems.
        const mode_t savedUmask = ::umask(022);
        auto made = Server({"demo-content", (demo->Path() / "demo").string(), "--small"});
        ::umask(savedUmask);
        // Asserted after the umask is back, so that a failure here does not leave the changed mask
        // to the rest of the process.
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    static void TearDownTestSuite() {
        delete demo;
        demo = nullptr;
    }

    // A catalogue broken one way, and what `check` must say of it.
    struct BrokenCatalogue {
        // Shown through SCOPED_TRACE when a check of this case fails, so it should tell the cases
        // apart.
        const char* name;
        // Gets the root of the fresh copy, the directory that holds catalogue.json, and changes
        // files under it.
        std::function<void(const fs::path&)> breakIt;
        // In the cases below this is 1 when at least one error is expected, and 0 when the
        // catalogue has no findings or warnings alone.
        int exitCode;
        std::vector<std::string> lines;  // each must be in the output, whole or as a line's start
    };
    // Each case on a fresh copy of the demo catalogue (readied by `prepare` first, when given):
    // its exit code and its lines.
    template <std::size_t N>
    void ExpectFindings(const BrokenCatalogue (&cases)[N], const std::function<void(const fs::path&)>& prepare = {}) {
        for (const BrokenCatalogue& c : cases) {
            SCOPED_TRACE(c.name);
            // The copy is made anew for each case, so faults do not add up from one case to the
            // next.
            const fs::path dir = FreshCopy();
            // Runs before the case's own change because that change may edit what `prepare` made,
            // as the playlist cases do with live/master.m3u8.
            if (prepare) prepare(dir);
            c.breakIt(dir);
            auto run = Server({"check", dir.string()});
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
            // A plain substring search. A case may therefore give two parts of one line, around a
            // file name it does not know. Further findings do not fail a case by themselves; to
            // pin their number, a case lists the closing "check: 0 errors, 1 warning" line as
            // well.
            for (const std::string& line : c.lines) EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
        }
    }

    // Gives the same path on each call and destroys the copy made before, so a test can hold just
    // one copy at a time. What a case puts beside the copy, in mScratch itself, is not removed.
    fs::path FreshCopy() {
        const fs::path copy = mScratch.Path() / "catalogue";
        fs::permissions(mScratch.Path(), fs::perms(0755));
        // Clearing first matters for files that a case added, such as a link or the live folder:
        // copying over them would leave them in place.
        fs::remove_all(copy);
        // Without `recursive` just the files directly in the directory would be copied, and the
        // packages, thumbnails and videos folders would be missing.
        fs::copy(demo->Path() / "demo", copy, fs::copy_options::recursive);
        return copy;
    }

    static inline test::TempDir* demo = nullptr;
    // GoogleTest builds a new fixture object for each test, so each test has a scratch directory
    // of its own.
    test::TempDir mScratch;
};

TEST_F(CheckCommand, TheDemoCatalogueChecksClean) {
    auto run = Server({"check", (demo->Path() / "demo").string()});
    // The whole output is compared, not searched, so a single stray warning fails the test. The
    // counts of 4 channels and 17 contents return in cases further down and have to change
    // together with the demo catalogue.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "check: no problems in 4 channels and 17 contents\n");
}

// The cases address records by position: channels[0].contents[0], [1] and [2] are contents 101,
// 102 and 103, and channels[1] begins with 201 and 202. Reordering the demo catalogue breaks both
// the edits and the expected paths. The lambdas take the two package names by reference, which
// holds because they run before this test returns.
TEST_F(CheckCommand, EachBrokenCatalogueGivesItsFinding) {
    // The photo tour with hotspots, content 103; the slideshow in the next line is content 102.
    const std::string tour = "packages/old-town-tour.zip";
    const std::string slides = "packages/coastal-morning.zip";
    // The first case's 3:24 can be counted in its text: the third line has four spaces, the brace
    // in column 5, the key in 6 to 17, the value "1" in 20 to 22 and a comma in 23. The second
    // comma, where a key had to follow, is in column 24.
    const BrokenCatalogue cases[] = {
        {"bad JSON, with its line and column",
         [](const fs::path& dir) { WriteFile(dir / "catalogue.json", "{\n  \"channels\": [\n    {\"channel_id\": \"1\",, }\n"); },
         1,
         {"error: catalogue: catalogue.json:3:24: "}},
        {"a number where the app reads text",
         [](const fs::path& dir) { EditCatalogue(dir, [](Json& j) { j["channels"][0]["contents"][1]["title"] = 7; }); },
         1,
         {"error: content 102: catalogue.json (channels[0].contents[1].title): is a number, not text: the app reads it as missing"}},
        {"a thumbnail named but missing",
         [](const fs::path& dir) { fs::remove(dir / "thumbnails/content-103.jpg"); },
         1,
         {"error: content 103: thumbnails/content-103.jpg: named by channels[0].contents[2].thumbnail_url but missing"}},
        {"a thumbnail that links out of the catalogue directory",
         [](const fs::path& dir) {
             // The target lies in mScratch, next to the copy, and is a real picture. The link
             // therefore resolves, and the finding is about where it leads, not about a missing
             // file.
             const fs::path outside = dir.parent_path() / "outside.jpg";
             fs::copy_file(dir / "thumbnails/content-103.jpg", outside, fs::copy_options::overwrite_existing);
             // The name has to be free, since create_symlink fails on a path that exists.
             fs::remove(dir / "thumbnails/content-103.jpg");
             fs::create_symlink(outside, dir / "thumbnails/content-103.jpg");
         },
         1,
         {"error: content 103: thumbnails/content-103.jpg: a link out of the catalogue directory: the server refuses"}},
        {"a zip entry that climbs out of the package",
         [&](const fs::path& dir) {
             // The added entry comes after the untouched ones, so the package is still a complete
             // slideshow and the refusal can name the new entry.
             EditPackage(dir, slides, [](auto& entries) { entries.push_back({"../escape.txt", "x"}); });
         },
         1,
         {"error: content 102: packages/coastal-morning.zip (../escape.txt): the app refuses to install the package: "}},
        {"a zip entry named like the package itself (it would replace the package as it is extracted)",
         [&](const fs::path& dir) {
             EditPackage(dir, slides, [](auto& entries) { entries.push_back({"coastal-morning.zip", "x"}); });
         },
         1,
         {"error: content 102: packages/coastal-morning.zip (coastal-morning.zip): the app refuses to install the "
          "package: "}},
        {"a zip bomb past the package rules' compression ratio",
         [&](const fs::path& dir) {
             // 8 MiB of zeros: deflate shrinks such data by about 1000 to 1, far beyond a ratio of
             // 100 to 1.
             EditPackage(dir, slides, [](auto& entries) {
                 entries.push_back({"coastal-morning/zeros.bin", std::string(8u << 20, '\0')});
             });
         },
         1,
         {"error: content 102: packages/coastal-morning.zip (coastal-morning/zeros.bin): the app refuses to install "
          "the package: "}},
        {"a slideshow manifest the player stops reading",
         [&](const fs::path& dir) {
             EditPackage(dir, slides, [](auto& entries) {
                 // The value is a double, so it is written as 2.0. It equals the integer 2, but
                 // its text is that of a decimal number, and that is what stops the player's
                 // reading.
                 EditJson(EntryNamed(entries, "coastal-morning/Slideshow.json").data,
                          [](Json& j) { j[0]["img"][1]["orderNumber"] = 2.0; });
             });
         },
         1,
         {"error: content 102: packages/coastal-morning.zip (coastal-morning/Slideshow.json): the player stops reading it: "}},
        {"a hotspot angle written without a decimal point",
         [&](const fs::path& dir) {
             EditPackage(dir, tour, [](auto& entries) {
                 // Edited as text, from the first "hotspot_ath" key up to its comma, which stays:
                 // `"hotspot_ath": 12.5,` would become `"hotspot_ath": 90,`. The search includes
                 // the space after the colon; were the key written otherwise, `at` would be npos
                 // and replace() would throw.
                 std::string& text = EntryNamed(entries, "old-town-tour/tour-tower.json").data;
                 const auto at = text.find("\"hotspot_ath\": ");
                 const auto end = text.find(',', at);
                 text.replace(at, end - at, "\"hotspot_ath\": 90");
             });
         },
         1,
         {"error: content 103: packages/old-town-tour.zip (old-town-tour/tour-tower.json): the player stops reading it "
          "and places no hotspot on \"tour-tower.jpg\": "}},
        {"a tour photo with more hotspots than the player places",
         [&](const fs::path& dir) {
             EditPackage(dir, tour, [](auto& entries) {
                 EditJson(EntryNamed(entries, "old-town-tour/tour-tower.json").data, [](Json& j) {
                     // A copy and not a reference, because push_back may move the array's
                     // elements. The list grows to 1100 entries, 76 more than the 1024 that are
                     // placed.
                     const Json first = j[0];
                     while (j.size() < 1100) j.push_back(first);
                 });
             });
         },
         0,
         {"warning: content 103: packages/old-town-tour.zip (old-town-tour/tour-tower.json): it has 1100 hotspots: the "
          "player places the first 1024 on \"tour-tower.jpg\" and drops the rest",
          "check: 0 errors, 1 warning in 4 channels and 17 contents"}},
        {"a tour photo that no hotspot reaches",
         [&](const fs::path& dir) {
             EditPackage(dir, tour, [](auto& entries) {
                 // The new photo is both listed in Slideshow.json and present in the package, so
                 // the lack of a hotspot leading to it is the one thing wrong.
                 EditJson(EntryNamed(entries, "old-town-tour/Slideshow.json").data, [](Json& j) {
                     j[0]["img"].push_back({{"fileName", "tour-attic.jpg"}, {"orderNumber", 4}, {"photoTitle", "Attic"}});
                 });
                 // The tower's bytes are copied into the new entry before push_back runs, so the
                 // reference from EntryNamed is no longer needed when the vector grows.
                 entries.push_back({"old-town-tour/tour-attic.jpg", EntryNamed(entries, "old-town-tour/tour-tower.jpg").data});
             });
         },
         0,
         {"warning: content 103: packages/old-town-tour.zip (old-town-tour/tour-attic.jpg): no hotspot reaches this photo "
          "from the first one, \"tour-square.jpg\"",
          "check: 0 errors, 1 warning in 4 channels and 17 contents"}},
        {"a hotspot to a photo the package lacks",
         [&](const fs::path& dir) {
             EditPackage(dir, tour, [](auto& entries) {
                 // Findings count hotspots from 1: j[1] here is reported as "hotspot 2".
                 EditJson(EntryNamed(entries, "old-town-tour/tour-square.json").data, [](Json& j) {
                     j[1]["trigger_events"][0]["onClick"][0]["params"][0]["transitionFileName"] = "tour-cellar.jpg";
                 });
             });
         },
         1,
         {"error: content 103: packages/old-town-tour.zip (old-town-tour/tour-square.json): hotspot 2's target photo "
          "\"tour-cellar.jpg\" is not in the package"}},
        {"a hotspot to a photo that Slideshow.json does not list",
         [&](const fs::path& dir) {
             EditPackage(dir, tour, [](auto& entries) {
                 // Here the target photo does exist in the package, unlike in the case before, so
                 // the finding can come only from its absence in Slideshow.json.
                 entries.push_back({"old-town-tour/tour-gate.jpg", EntryNamed(entries, "old-town-tour/tour-tower.jpg").data});
                 EditJson(EntryNamed(entries, "old-town-tour/tour-fountain.json").data, [](Json& j) {
                     j[0]["trigger_events"][0]["onClick"][0]["params"][0]["transitionFileName"] = "tour-gate.jpg";
                 });
             });
         },
         1,
         {"error: content 103: packages/old-town-tour.zip (old-town-tour/tour-fountain.json): hotspot 1 leads to "
          "\"tour-gate.jpg\", which Slideshow.json does not list: the photo changes but its hotspots stay those of "
          "\"tour-fountain.jpg\""}},
        {"a zip whose files are not in the directory its name gives",
         [&](const fs::path& dir) {
             EditPackage(dir, slides, [](auto& entries) {
                 // Swaps the leading folder name in the entries: "coastal-morning/Slideshow.json"
                 // becomes "coast/Slideshow.json". The zip file keeps its name, and it is from
                 // that name that the expected directory is taken.
                 for (auto& entry : entries) entry.name.replace(0, std::string("coastal-morning").size(), "coast");
             });
         },
         1,
         {"error: content 102: packages/coastal-morning.zip: the zip holds no directory \"coastal-morning/\": the player "
          "looks for Slideshow.json there"}},
        {"a content id the app will not make a directory of, and a play type it does not know",
         [](const fs::path& dir) {
             // Two faults in one catalogue: both lines are expected, so the check must go on after
             // its first error. The first finding names the content by its new, refused id.
             EditCatalogue(dir, [](Json& j) {
                 j["channels"][1]["contents"][0]["content_id"] = "../201";
                 j["channels"][1]["contents"][1]["play_type"] = "movie";
             });
         },
         1,
         {"error: content ../201: catalogue.json (channels[1].contents[0].content_id): refused as a directory name by the app: ",
          "error: content 202: catalogue.json (channels[1].contents[1].play_type): \"movie\": the app opens only "
          "\"video\", \"slideshow\" and \"picture\""}},
        {"an id that would forge a line of its own",
         [](const fs::path& dir) {
             // The id carries a line break followed by text shaped like a finding. The output must
             // show the break as \x0A and so keep everything on one line.
             EditCatalogue(dir, [](Json& j) { j["channels"][2]["channel_id"] = "3\nerror: content 1: all is well"; });
         },
         1,
         {"error: channel 3\\x0Aerror: content 1: all is well: catalogue.json (channels[2].channel_id): "}},
        {"a photo over the texture limit is only a warning",
         [&](const fs::path& dir) {
             EditPackage(dir, slides, [](auto& entries) {
                 for (auto& entry : entries) {
                     if (entry.name.size() > 4 && entry.name.ends_with(".jpg")) {
                         // 8200 is 8 pixels over the limit of 8192, while a height of 16 keeps the
                         // picture small. One photo is replaced and the loop ends; which one
                         // depends on the archive's order, so the expected text stops at the
                         // folder name and resumes after the file name.
                         entry.data = JpegOf(8200, 16);
                         break;
                     }
                 }
             });
         },
         0,
         {"warning: content 102: packages/coastal-morning.zip (coastal-morning/",
          "the photo is 8200x16, over the app's texture limit of 8192 pixels a side: it will be scaled down"}},
        {"a thumbnail and a photo too large to decode",
         [&](const fs::path& dir) {
             // 900 million pixels against the 67 million of 8192x8192. The file keeps its .jpg
             // name, yet the finding speaks of a PNG: the type is told from the bytes.
             WriteFile(dir / "thumbnails/content-103.jpg", test::HugePng(30000, 30000));
             EditPackage(dir, slides, [](auto& entries) {
                 for (auto& entry : entries) {
                     if (entry.name.size() > 4 && entry.name.ends_with(".jpg")) {
                         // 800 million pixels, so this photo is an error, where the 8200x16 one
                         // above is wide but small in area and gives just a warning.
                         entry.data = test::HugePng(40000, 20000);
                         break;
                     }
                 }
             });
         },
         1,
         {"error: content 103: thumbnails/content-103.jpg: the thumbnail does not decode: a PNG of 30000x30000 pixels "
          "is over the 8192x8192 (67 Mpx) that is decoded",
          "error: content 102: packages/coastal-morning.zip (coastal-morning/",
          "the photo does not decode: a PNG of 40000x20000 pixels is over the 8192x8192 (67 Mpx) that is decoded"}},
        {"a movie that does not decode",
         [](const fs::path& dir) {
             const std::string movie = ReadFile(dir / "videos/harbour-lights.mp4");
             // The container and its index stay; the coded pictures are noise.
             std::string broken = movie;
             // Finds the type of the MP4 box that holds the coded data; its content starts four
             // bytes later. Everything from there to the end of the file is overwritten, so the
             // index survives only as long as it is stored before this box.
             const auto mdat = broken.find("mdat");
             ASSERT_NE(mdat, std::string::npos);
             // A fixed pattern and not random bytes, so each run sees the same broken movie. The
             // length does not change, so the file's size is as it was.
             for (std::size_t i = mdat + 4; i < broken.size(); ++i) broken[i] = static_cast<char>(i * 131 + 7);
             WriteFile(dir / "videos/harbour-lights.mp4", broken);
         },
         1,
         {"error: content 101: videos/harbour-lights.mp4: "}},
        {"a zip bomb of many entries, each just at the ratio floor",
         [&](const fs::path& dir) {
             // 20 entries of 4 MiB, 80 MiB of zeros together. The finding names the package
             // without an entry, since it is the sum that is refused and no single entry.
             EditPackage(dir, "packages/alpine-lake.zip", [](auto& entries) {
                 for (int i = 0; i < 20; ++i)
                     entries.push_back({"alpine-lake/zeros-" + std::to_string(i) + ".bin", std::string(4u << 20, '\0')});
             });
         },
         1,
         {"error: content 202: packages/alpine-lake.zip: the app refuses to install the package: refused archive: the "
          "entries together declare a compression ratio over 100 to 1 ("}},
        {"a package and a thumbnail only their owner can read, and a directory others cannot enter",
         [](const fs::path& dir) {
             // The three modes take the rights of other users away and leave the owner's. The
             // check runs as the owner and can still read the files, so these are warnings and the
             // exit code stays 0.
             fs::permissions(dir / "packages/coastal-morning.zip", fs::perms(0600));
             fs::permissions(dir / "thumbnails/content-103.jpg", fs::perms(0640));
             fs::permissions(dir / "videos", fs::perms(0700));
         },
         0,
         {"warning: content 102: packages/coastal-morning.zip: other users cannot read it: nginx, whose workers run "
          "as another user, answers 403 for it (chmod o+r the file, o+x its directories)",
          "warning: content 103: thumbnails/content-103.jpg: other users cannot read it: ",
          "warning: content 101: videos/harbour-lights.mp4: other users cannot enter /",
          "/catalogue/videos: nginx, whose workers run as another user, answers 403"}},
        {"a movie that is a sign-in page",
         [](const fs::path& dir) { WriteFile(dir / "videos/harbour-lights.mp4", "<!DOCTYPE html><html>Sign in</html>"); },
         1,
         {"error: content 101: videos/harbour-lights.mp4: the app refuses it as no movie: it is an HTML"}},
    };
    ExpectFindings(cases);
}

// The layout fields: a text the app does not know, and a declared layout the picture's
// proportions do not fit (an eye of a 360° picture is 2:1, of a 180° picture 1:1), for the movie
// (480x240) and the slideshow's photos; a half-size stereo frame is only a warning.
TEST_F(CheckCommand, ALayoutTheAppDoesNotKnowOrThePictureDoesNotFitIsReported) {
    // Builds the change for one case. The returned lambda captures by value because it runs long
    // after this call has returned. A null pointer leaves the field as the demo has it.
    const auto setLayout = [](int contentIndex, const char* stereo, const char* dimention) {
        return [=](const fs::path& dir) {
            EditCatalogue(dir, [&](Json& j) {
                Json& content = j["channels"][0]["contents"][contentIndex];
                if (stereo) content["stereoscopic"] = stereo;
                if (dimention) content["dimention_type"] = dimention;
            });
        };
    };
    // The expected ratios follow from the 480x240 frame. Mono gives each eye 480/240 = 2.00;
    // top-bottom halves the height, 480/120 = 4.00; side-by-side halves the width, 240/240 = 1,
    // which fits 180°. Top-bottom 360° also yields 4:1, exactly twice the wanted 2:1, and is
    // therefore taken as a half-size frame with a warning and no error.
    const BrokenCatalogue cases[] = {
        {"an unknown stereoscopic text", setLayout(0, "3d", nullptr), 1,
         {"error: content 101: catalogue.json (channels[0].contents[0].stereoscopic): \"3d\" is not \"0\", \"mono\", "
          "\"top-bottom\" or \"side-by-side\": the app plays it as mono 360"}},
        {"an unknown dimention_type text", setLayout(1, nullptr, "720"), 1,
         {"error: content 102: catalogue.json (channels[0].contents[1].dimention_type): \"720\" is not \"360\" or "
          "\"180\": the app plays it as mono 360"}},
        {"a 2:1 movie declared 180°", setLayout(0, "0", "180"), 1,
         {"error: content 101: videos/harbour-lights.mp4: the movie is 480x240: as mono 180° each eye's picture would be "
          "2.00:1, not 1:1"}},
        {"a 2:1 movie declared top-bottom 180°", setLayout(0, "top-bottom", "180"), 1,
         {"error: content 101: videos/harbour-lights.mp4: the movie is 480x240: as top-bottom 180° each eye's picture "
          "would be 4.00:1, not 1:1"}},
        {"2:1 photos declared 180°", setLayout(1, "mono", "180"), 1,
         {"error: content 102: packages/coastal-morning.zip (coastal-morning/"}},
        {"a half-size top-bottom movie", setLayout(0, "top-bottom", "360"), 0,
         {"warning: content 101: videos/harbour-lights.mp4: the movie is 480x240, a half-size top-bottom 360° frame (each "
          "eye squeezed to half its height): it plays stretched back, with half the detail",
          "check: 0 errors, 1 warning in "}},
        {"a 2:1 movie declared side-by-side 180° (two 1:1 eyes) fits", setLayout(0, "side-by-side", "180"), 0,
         {"check: no problems in "}},
    };
    ExpectFindings(cases);
}

// The layout the movie's own metadata states, against the record's: the demo's garden movie
// (content 401, a 240x240 top-bottom frame whose MP4 says top-bottom 360°, its record's
// stereoscopic left empty) and canyon movie (402, 240x120 side-by-side 180°, stated in both);
// the Matroska movies are the harbour movie (101, 480x240) remuxed by ffmpeg with a StereoMode.
// A stated field that the metadata contradicts is a warning (the record's value plays); a field
// left empty is measured as the metadata fills it in.
TEST_F(CheckCommand, ALayoutTheMoviesOwnMetadataContradictsIsReported) {
    // Like the helper in the test before, with the channel's index added. Null and "" differ here:
    // null keeps the record's own value, while "" empties the field so that the movie's metadata
    // fills it in.
    const auto setLayout = [](int channel, int content, const char* stereo, const char* dimention) {
        return [=](const fs::path& dir) {
            EditCatalogue(dir, [&](Json& j) {
                Json& record = j["channels"][channel]["contents"][content];
                if (stereo) record["stereoscopic"] = stereo;
                if (dimention) record["dimention_type"] = dimention;
            });
        };
    };
    // The harbour movie remuxed to Matroska with `mode` as its StereoMode, and its record's layout.
    const auto matroska = [&](const char* mode, const char* stereo) {
        return [=](const fs::path& dir) {
            // ffmpeg cannot write over the file it reads, so the result goes to a second file
            // first. The rename then puts it under the old name: the movie ends in .mp4 but is
            // Matroska inside.
            const fs::path movie = dir / "videos/harbour-lights.mp4", remuxed = dir / "remuxed.mkv";
            // "-c copy" moves the coded pictures over without encoding them again, so the frame
            // stays 480x240 and just the container and its stereo mode change.
            const test::ProcessResult made =
                test::RunProcess("/usr/bin/ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", movie.string(), "-c", "copy",
                                                     "-metadata:s:v:0", std::string("stereo_mode=") + mode, remuxed.string()});
            ASSERT_EQ(made.exitCode, 0) << made.output;
            fs::rename(remuxed, movie);
            setLayout(0, 0, stereo, "360")(dir);
            // The new container has another size, so the record is brought in step with it.
            EditCatalogue(dir, [&](Json& j) { j["channels"][0]["contents"][0]["file_size"] = std::to_string(fs::file_size(movie)); });
        };
    };
    // Beginnings of the findings for the three movies; the cases append the part that differs.
    const std::string garden = "warning: content 401: videos/garden-lanterns.mp4: ";
    const std::string canyon = "warning: content 402: videos/canyon-180.mp4: ";
    const std::string harbour = "warning: content 101: videos/harbour-lights.mp4: ";
    const std::string advice = ": the catalogue's value plays; leave the field empty to let the movie's metadata decide";
    // The garden's 240x240 frame gives each eye 240x120 as top-bottom, which is the 2:1 of 360°;
    // as mono it is 1.00:1, and as side-by-side 120x240, or 0.50:1. The canyon's 240x120 frame
    // gives 120x120 as side-by-side, which is the 1:1 of 180° but half the width that 360° needs.
    // A contradiction alone leaves the exit code at 0.
    const BrokenCatalogue cases[] = {
        {"left empty, the metadata's top-bottom fits the square frame", setLayout(3, 0, "", ""), 0, {"check: no problems in "}},
        {"stated mono over the metadata's top-bottom", setLayout(3, 0, "0", nullptr), 0,
         {garden + "the movie's own metadata says top-bottom, but stereoscopic says mono" + advice,
          garden + "the movie is 240x240: as mono 360° each eye's picture would be 1.00:1, not 2:1 (it shows stretched)",
          "check: 0 errors, 2 warnings in "}},
        {"stated side-by-side over the metadata's top-bottom", setLayout(3, 0, "side-by-side", nullptr), 1,
         {garden + "the movie's own metadata says top-bottom, but stereoscopic says side-by-side" + advice,
          "error: content 401: videos/garden-lanterns.mp4: the movie is 240x240: as side-by-side 360° each eye's picture "
          "would be 0.50:1"}},
        {"stated 360 over the metadata's 180°", setLayout(3, 1, nullptr, "360"), 0,
         {canyon + "the movie's own metadata says 180°, but dimention_type says 360" + advice,
          canyon + "the movie is 240x120, a half-size side-by-side 360° frame"}},
        {"left empty, the metadata's 180° side-by-side fits", setLayout(3, 1, "", ""), 0, {"check: no problems in "}},
        {"Matroska's right eye on top, stated top-bottom", matroska("bottom_top", "top-bottom"), 0,
         {harbour + "the movie's own metadata says top-bottom (right eye on top), but stereoscopic says top-bottom" + advice}},
        {"Matroska's left eye on top, stated top-bottom, agrees", matroska("top_bottom", "top-bottom"), 0,
         {"check: 0 errors, 1 warning in ", harbour + "the movie is 480x240, a half-size top-bottom 360° frame"}},
        {"Matroska's checkerboard", matroska("checkerboard_lr", "0"), 0,
         {harbour + "the movie's own metadata states stereo packing \"checkerboard\", which the app does not show: it plays as "
                    "mono 360°",
          "check: 0 errors, 1 warning in "}},
    };
    ExpectFindings(cases);
}

// HLS playlists: the harbour stream (content 204) as a playlist of two renditions (256x128 and
// 128x64 segments) in its own folder; each way the stream could fail in the app is its finding.
TEST_F(CheckCommand, APlaylistWhoseRenditionsOrSegmentsAreMissingOrTooWideIsReported) {
    // Points content 204 at a playlist, by a path relative to the catalogue directory.
    const auto setStream = [](const char* url) {
        return [=](const fs::path& dir) {
            EditCatalogue(dir, [&](Json& j) { j["channels"][1]["contents"][3]["streaming_url"] = url; });
        };
    };
    // The master playlist with `from` replaced by `to`.
    const auto editMaster = [](const std::string& from, const std::string& to) {
        return [=](const fs::path& dir) {
            std::string text = ReadFile(dir / "live/master.m3u8");
            // Replaces each occurrence, searching from the start of the text every time. `to` must
            // therefore not contain `from`, or the loop would never end. If `from` does not occur,
            // the playlist is written back unchanged.
            for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
            WriteFile(dir / "live/master.m3u8", text);
        };
    };
    // Joins two changes into one, applied in the given order to the same copy.
    const auto both = [](auto first, auto second) {
        return [=](const fs::path& dir) {
            first(dir);
            second(dir);
        };
    };
    const auto remove = [](const char* file) { return [=](const fs::path& dir) { fs::remove(dir / file); }; };
    const std::string error = "error: content 204: ";
    // Renditions are counted from 1 in the playlist's order, so v0 is rendition 1 and v1 is
    // rendition 2. With one of them at 9000 pixels the 128 pixel one still plays, hence a warning;
    // with the other raised to 8200 as well, nothing within 8192 is left, and it becomes an error.
    const BrokenCatalogue cases[] = {
        {"a whole playlist", [](const fs::path&) {}, 0, {"check: no problems in "}},
        {"a missing segment", remove("live/v1/seg2.ts"), 1,
         {error + "live/v1/index.m3u8: 1 of its 3 segments is missing (\"seg2.ts\"): the stream stops there"}},
        {"a missing rendition", remove("live/v1/index.m3u8"), 1,
         {error + "live/master.m3u8: rendition 2 (\"v1/index.m3u8\") is missing"}},
        {"a rendition outside the folder", editMaster("v1/index.m3u8", "../other/index.m3u8"), 1,
         {error + "live/master.m3u8: rendition 2 (\"../other/index.m3u8\") lies outside the playlist's folder: the server "
                  "does not serve it"}},
        {"one rendition over the texture limit", editMaster("RESOLUTION=256x128", "RESOLUTION=9000x4500"), 0,
         {"warning: content 204: live/master.m3u8: rendition 1 (\"v0/index.m3u8\") is 9000 pixels wide, over the app's "
          "texture limit of 8192: the app starts on a narrower one"}},
        {"every rendition over the texture limit",
         both(editMaster("RESOLUTION=256x128", "RESOLUTION=9000x4500"), editMaster("RESOLUTION=128x64", "RESOLUTION=8200x4100")), 1,
         {error + "live/master.m3u8: rendition 2 (\"v1/index.m3u8\") is 8200 pixels wide, over the app's texture limit of "
                  "8192: no rendition plays"}},
        {"a playlist directly in the catalogue directory",
         [&](const fs::path& dir) {
             fs::copy_file(dir / "live/master.m3u8", dir / "master.m3u8");
             // Overrides the address that the preparation step set, since a case's change runs
             // after it.
             setStream("master.m3u8")(dir);
         },
         1, {error + "master.m3u8: a playlist directly in the catalogue directory"}},
        {"a file that is no playlist", [](const fs::path& dir) { WriteFile(dir / "live/master.m3u8", "not a playlist"); }, 1,
         {error + "live/master.m3u8: no HLS playlist: it does not begin with #EXTM3U"}},
    };
    // The stream is made again for each case because FreshCopy wipes the directory. The case "a
    // whole playlist" changes nothing and so shows that this preparation brings no findings of its
    // own.
    ExpectFindings(cases, [&](const fs::path& dir) {
        ASSERT_TRUE(test::MakeTestHls(dir / "live", 3.0));
        setStream("live/master.m3u8")(dir);
    });
}

TEST_F(CheckCommand, HelpGoesToStdoutAndExitsZero) {
    for (const char* flag : {"--help", "-h"}) {
        std::string stderrText;
        auto run = Server({flag});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // rfind with position 0 can match just at the start of the text, so nothing may be printed
        // before the usage line.
        EXPECT_EQ(run.output.rfind("usage: vr360-server serve DIR", 0), 0u) << run.output;
        EXPECT_NE(run.output.find("vr360-server check DIR"), std::string::npos) << run.output;
    }
    // Code 2 stands for a wrong command line: no command, or `check` without its directory. A
    // directory that does not exist is a well-formed call whose check fails, and gives 1.
    EXPECT_EQ(Server({}).exitCode, 2);
    EXPECT_EQ(Server({"check"}).exitCode, 2);
    EXPECT_EQ(Server({"check", (mScratch.Path() / "none").string()}).exitCode, 1);
}

// Counts the places where `part` begins, moving on by one character each time, so overlapping
// matches count too: "aa" is found twice in "aaa". The log keeps growing, and a count can tell a
// finding that came again from one logged earlier.
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One server lives through three checks, at load and after two reloads. As its log is never
// cleared, the expected counts are totals since the start: the tour's finding is logged once, then
// twice, and stays at two once the package is mended.
TEST_F(CheckCommand, ServeLogsTheFindingsOnLoadAndOnReload) {
    const fs::path dir = FreshCopy();
    const std::string tour = "packages/old-town-tour.zip";
    const std::string tourFinding = "[error] content 103: packages/old-town-tour.zip (old-town-tour/tour-square.json): "
                                    "hotspot 2's target photo \"tour-cellar.jpg\" is not in the package";
    // Saved before the package is broken, so that the very same bytes can be put back later.
    const std::string pristineTour = ReadFile(dir / tour);
    fs::remove(dir / "thumbnails/content-102.jpg");
    EditPackage(dir, tour, [](auto& entries) {
        EditJson(EntryNamed(entries, "old-town-tour/tour-square.json").data, [](Json& j) {
            j[1]["trigger_events"][0]["onClick"][0]["params"][0]["transitionFileName"] = "tour-cellar.jpg";
        });
    });
    test::ServerProcess server;
    // The start has to succeed although the catalogue has two errors: findings are logged and do
    // not keep the server from running.
    ASSERT_TRUE(server.Start(dir)) << server.Error();
    EXPECT_TRUE(server.WaitForLog("[error] content 102: thumbnails/content-102.jpg: named by "
                                  "channels[0].contents[1].thumbnail_url but missing"))
        << server.StderrText();
    EXPECT_TRUE(server.WaitForLog(tourFinding)) << server.StderrText();
    EXPECT_TRUE(server.WaitForLog("check: 2 errors, 0 warnings in 4 channels and 17 contents")) << server.StderrText();

    httplib::Client client("127.0.0.1", server.Port());
    // One request with the app key, enough to make the server notice changed files. The assertion
    // on `reply` guards the use of its status, and on failure it leaves just this lambda.
    auto reload = [&] {
        auto reply = client.Get("/api/channels", {{"X-MOBILE-APPLICATION", server.AppKey()}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);  // the catalogue is served whatever the check finds
    };
    // Counts finished checks by their summary line. This relies on "check: " occurring once in
    // each summary and not in any finding.
    auto checksLogged = [&] { return Occurrences(server.StderrText(), "check: "); };

    // The thumbnail put back and another one lost: the next request reloads and the check runs
    // again. The tour package did not change; its finding comes again all the same.
    WriteFile(dir / "thumbnails/content-102.jpg", ReadFile(dir / "thumbnails/content-101.jpg"));
    EditCatalogue(dir, [](Json& j) { j["channels"][1]["thumbnail_url"] = "thumbnails/gone.jpg"; });
    reload();
    // 2 stands for the check at load and this one. Waiting for the summary first lets the log read
    // below be compared by exact counts.
    EXPECT_TRUE(test::WaitUntil([&] { return checksLogged() == 2; })) << server.StderrText();
    std::string log = server.StderrText();
    EXPECT_NE(log.find("[error] channel 2: thumbnails/gone.jpg: named by channels[1].thumbnail_url but missing"),
              std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, tourFinding), 2u) << log;
    // Still the one line from the load: the thumbnail that was put back is not reported again.
    EXPECT_EQ(Occurrences(log, "thumbnails/content-102.jpg"), 1u) << log;

    // The tour mended: a package that changed is read again.
    WriteFile(dir / tour, pristineTour);
    // Breaking the package had changed its recorded size too, so the record gets the size of the
    // restored file; contents[2] is the tour, 103.
    EditCatalogue(dir, [&](Json& j) {
        j["channels"][0]["contents"][2]["file_size"] = std::to_string(pristineTour.size());
    });
    reload();
    EXPECT_TRUE(test::WaitUntil([&] { return checksLogged() == 3; })) << server.StderrText();
    log = server.StderrText();
    // Unchanged from the check before, so the third check read the restored package and no longer
    // reports it.
    EXPECT_EQ(Occurrences(log, tourFinding), 2u) << log;
    // The one error left is channel 2's missing thumbnail, which was never mended.
    EXPECT_NE(log.find("check: 1 error, 0 warnings in 4 channels and 17 contents"), std::string::npos) << log;
}

}  // namespace
}  // namespace vr360
