// The manifest rules of the photo players, as tables: the slideshow manifest (photo order,
// music, the number rule, faults that stop reading) and the hotspot manifest.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/HotspotManifest.h"
#include "package/SlideshowManifest.h"

namespace vr360 {
namespace {

// Feeds JSON text to the two manifest readers and compares the results with fixed expectations, in
// tables and in single tests. A fault does not throw away what came before it: the reader returns
// the entries read so far with Complete() false, so the rows state both the verdict and the
// remains. Slideshow entries stay in manifest order in slideshowSet, and SlideshowSort combines
// them with orderNumbers into the order shown. The tests need no files, since the texts are
// written inline or built by small loops and helpers.
std::vector<std::string> ShowOrder(const SlideshowManifest& manifest) {
    std::vector<std::string> names;
    for (const ImageDto& entry : SlideshowSort(manifest.orderNumbers, manifest.slideshowSet)) {
        names.push_back(entry.FileName().value_or("<none>"));
    }
    return names;
}

struct SlideshowCase {
    const char* what;
    std::string text;
    bool complete;
    std::vector<std::string> order;  // show order of what was read
    // Kept apart from music because the two can disagree: a later element without musicName leaves
    // this true and music empty, while a manifest with the photo element alone leaves both unset.
    bool hasMusic;
    std::optional<std::string> music;
};

// GoogleTest finds this overload through the namespace of the type, so it must stay beside the
// struct. Failures then show the row's title instead of a dump of its bytes.
void PrintTo(const SlideshowCase& c, std::ostream* os) { *os << c.what; }

// Each row runs as a test of its own, named by position (Case0, Case1 and so on), because the
// titles hold spaces and punctuation that test names may not. Inserting a row in the middle
// renumbers those after it.
class SlideshowManifestTable : public ::testing::TestWithParam<SlideshowCase> {};

// The order and music checks also run for incomplete manifests. In the row with orderNumber 2.0,
// a.jpg is kept, b.jpg is the fault, and the music element behind it is not reached, so hasMusic
// is false although the text names m.wav.
TEST_P(SlideshowManifestTable, ReadsAsTheRulesSay) {
    const SlideshowCase& c = GetParam();
    const SlideshowManifest manifest = ReadSlideshowManifest(c.text);
    EXPECT_EQ(manifest.Complete(), c.complete) << manifest.error;
    EXPECT_EQ(ShowOrder(manifest), c.order);
    EXPECT_EQ(manifest.hasMusicElement, c.hasMusic);
    EXPECT_EQ(manifest.bgmName, c.music);
}

// A string object and not a bare literal, so that a row can join it to its JSON with +, which two
// literals do not allow.
const std::string kBom = "\xEF\xBB\xBF";

// Numbers 1, 2, 3, 2 sort to 1, 2, 2, 3, and each 2 brings in the whole group A, B. The show is
// thus 1, A, B, A, B, 3: six photos from four entries. The order number 4294967298 is 2^32 + 2, so
// its low 32 bits are 2 and b.jpg comes after a.jpg with number 1. Empty lists count as complete,
// while a wrong type or a missing img does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlideshowManifestTable,
    ::testing::Values(
        SlideshowCase{"order 3, 1, 2 is shown 1, 2, 3",
                      R"([{"img":[{"fileName":"c.jpg","orderNumber":3},{"fileName":"a.jpg","orderNumber":1},
                                  {"fileName":"b.jpg","orderNumber":2}]},{"musicName":"m.wav"}])",
                      true, {"a.jpg", "b.jpg", "c.jpg"}, true, "m.wav"},
        SlideshowCase{"two entries share number 2: the group repeats once per entry",
                      R"([{"img":[{"fileName":"1.jpg","orderNumber":1},{"fileName":"A.jpg","orderNumber":2},
                                  {"fileName":"3.jpg","orderNumber":3},{"fileName":"B.jpg","orderNumber":2}]}])",
                      true, {"1.jpg", "A.jpg", "B.jpg", "A.jpg", "B.jpg", "3.jpg"}, false, std::nullopt},
        SlideshowCase{"the last musicName wins",
                      R"([{"img":[{"fileName":"a.jpg","orderNumber":1}]},{"musicName":"one.wav"},
                          {"musicName":"two.wav"}])",
                      true, {"a.jpg"}, true, "two.wav"},
        SlideshowCase{"a later element without musicName clears the music",
                      R"([{"img":[{"fileName":"a.jpg","orderNumber":1}]},{"musicName":"one.wav"},{"x":1}])",
                      true, {"a.jpg"}, true, std::nullopt},
        SlideshowCase{"with a byte-order mark", kBom + R"([{"img":[{"fileName":"a.jpg","orderNumber":1}]}])", true,
                      {"a.jpg"}, false, std::nullopt},
        SlideshowCase{"orderNumber 2.0 is no integer: reading stops at it",
                      R"([{"img":[{"fileName":"a.jpg","orderNumber":1},{"fileName":"b.jpg","orderNumber":2.0}]},
                          {"musicName":"m.wav"}])",
                      false, {"a.jpg"}, false, std::nullopt},
        SlideshowCase{"orderNumber missing", R"([{"img":[{"fileName":"a.jpg"}]}])", false, {}, false, std::nullopt},
        SlideshowCase{"orderNumber as a string", R"([{"img":[{"fileName":"a.jpg","orderNumber":"1"}]}])", false, {},
                      false, std::nullopt},
        SlideshowCase{"the low 32 bits of a 64-bit order number",
                      R"([{"img":[{"fileName":"b.jpg","orderNumber":4294967298},{"fileName":"a.jpg","orderNumber":1}]}])",
                      true, {"a.jpg", "b.jpg"}, false, std::nullopt},
        SlideshowCase{"fileName of another type", R"([{"img":[{"fileName":5,"orderNumber":1}]}])", false, {}, false,
                      std::nullopt},
        SlideshowCase{"a photo entry that is no object", R"([{"img":[{"fileName":"a.jpg","orderNumber":1},7]}])", false,
                      {"a.jpg"}, false, std::nullopt},
        SlideshowCase{"musicName of another type", R"([{"img":[{"fileName":"a.jpg","orderNumber":1}]},{"musicName":3}])",
                      false, {"a.jpg"}, false, std::nullopt},
        SlideshowCase{"the top level is no array", R"({"img":[]})", false, {}, false, std::nullopt},
        SlideshowCase{"element 0 without img", R"([{"photos":[]}])", false, {}, false, std::nullopt},
        SlideshowCase{"not JSON", "[{\"img\":[", false, {}, false, std::nullopt},
        SlideshowCase{"an empty photo list", R"([{"img":[]},{"musicName":"m.wav"}])", true, {}, true, "m.wav"},
        SlideshowCase{"an empty top-level array", "[]", true, {}, false, std::nullopt}),
    [](const ::testing::TestParamInfo<SlideshowCase>& info) { return "Case" + std::to_string(info.index); });

TEST(SlideshowManifest, KeepsTitlesAndHotspotNames) {
    // The number is negative and the key "other" is unknown to the checks below; neither may stop
    // the reading.
    const SlideshowManifest manifest = ReadSlideshowManifest(
        R"([{"img":[{"fileName":"a.jpg","orderNumber":-1,"photoTitle":"Hall","jsonName":"a.json","other":1}]}])");
    ASSERT_TRUE(manifest.Complete());
    // This has to be fatal, because the lines below index element 0.
    ASSERT_EQ(manifest.slideshowSet.size(), 1u);
    EXPECT_EQ(manifest.slideshowSet[0].OrderNumber(), -1);
    EXPECT_EQ(manifest.slideshowSet[0].PhotoTitle(), "Hall");
    EXPECT_EQ(manifest.slideshowSet[0].JsonName(), "a.json");
}

// The numbers are passed as text and spliced in unquoted, so the caller decides whether a decimal
// point is there: "90" and "90.0" give different JSON, a difference that a double parameter would
// lose. The result is one bare object, and callers add the array brackets themselves. Without
// other triggers it carries one pagemove to b.jpg.
std::string Hotspot(const std::string& ath, const std::string& atv, const std::string& depth,
                    const std::string& triggers = R"([{"onClick":[{"action":"pagemove","params":[{"transitionFileName":"b.jpg"}]}]}])") {
    return R"({"fileName":"a.jpg","hotspotFileName":"arrow.png","hotspot_ath":)" + ath + R"(,"hotspot_atv":)" + atv +
           R"(,"hotspot_depth":)" + depth + R"(,"trigger_events":)" + triggers + "}";
}

// Hostile manifests whose photos share one order number, generated: each entry appears once
// for every entry sharing its number, so n such entries would make a show of n * n. The show
// stops at kMaxShowLength in the order the rule gives, and its repeats share the texts of the
// manifest's entries instead of copying them: long titles do not multiply into gigabytes.
TEST(SlideshowSort, ManyPhotosOfOneNumberGiveABoundedShowThatCopiesNoText) {
    struct Case {
        const char* what;
        int photos;
        std::size_t titleBytes;
    };
    // Uncapped, the first row would give 4,900,000,000 entries and the second 65,536. Copied
    // titles of 32,768 bytes would make the second show 2 GiB, against 8 MiB of titles in the
    // manifest. Both rows expect exactly kMaxShowLength entries, so raising that constant above
    // 65,536 would fail the second row.
    for (const Case& c : {Case{"70,000 photos", 70000, 0}, Case{"256 photos with 32 KiB titles", 256, 32u << 10}}) {
        SCOPED_TRACE(c.what);
        const std::string title(c.titleBytes, 't');
        std::string text = R"([{"img":[)";
        for (int i = 0; i < c.photos; ++i) {
            // The first pass writes {"fileName":"p0.jpg","orderNumber":7}, and later ones put a
            // comma in front. All share the number 7, so the whole manifest forms one group. The
            // photoTitle key is left out when the row has no title.
            text += (i ? "," : "") + std::string(R"({"fileName":"p)") + std::to_string(i) + R"(.jpg","orderNumber":7)" +
                    (title.empty() ? "" : R"(,"photoTitle":")" + title + "\"") + "}";
        }
        text += "]}]";
        const SlideshowManifest manifest = ReadSlideshowManifest(text);
        ASSERT_TRUE(manifest.Complete()) << manifest.error;
        ASSERT_EQ(manifest.slideshowSet.size(), static_cast<std::size_t>(c.photos));
        const std::vector<ImageDto> show = SlideshowSort(manifest.orderNumbers, manifest.slideshowSet);
        ASSERT_EQ(show.size(), kMaxShowLength);
        // The checks in this loop are fatal, so a wrong order stops at its first index instead of
        // reporting thousands of failures.
        for (std::size_t i = 0; i < show.size(); ++i) {
            // The group in manifest order, again and again.
            const ImageDto& entry = manifest.slideshowSet[i % manifest.slideshowSet.size()];
            ASSERT_EQ(show[i].FileName(), entry.FileName()) << i;
            // Equal text is not enough here: the same address shows that the repeat uses the
            // characters of the manifest's entry and holds no copy.
            ASSERT_EQ(show[i].FileName()->data(), entry.FileName()->data()) << "the show copied a file name, at " << i;
            if (!title.empty()) {
                ASSERT_EQ(show[i].PhotoTitle()->data(), entry.PhotoTitle()->data()) << "the show copied a title, at " << i;
            }
        }
        // A record set through one repeat changes that repeat alone.
        ImageDto repeat = show[0];
        repeat.FileName("other.jpg");
        repeat.PhotoTitle("Other");
        EXPECT_EQ(repeat.FileName(), "other.jpg");
        EXPECT_EQ(show[0].FileName(), "p0.jpg");
        EXPECT_EQ(manifest.slideshowSet[0].FileName(), "p0.jpg");
        // A second round exists only if the show is longer than the manifest. With 256 photos, its
        // first entry would be index 256. With 70,000 photos the cap cuts the show before the
        // first round ends, and the index would be out of range.
        if (manifest.slideshowSet.size() < show.size()) {
            EXPECT_EQ(show[manifest.slideshowSet.size()].FileName(), "p0.jpg");
        }
    }
}

// The count is the number of hotspots kept, also when reading stopped at a fault, so an incomplete
// manifest can still have a count above 0.
struct HotspotCase {
    const char* what;
    std::string text;
    bool complete;
    std::size_t count;
};

void PrintTo(const HotspotCase& c, std::ostream* os) { *os << c.what; }

class HotspotManifestTable : public ::testing::TestWithParam<HotspotCase> {};

TEST_P(HotspotManifestTable, ReadsAsTheRulesSay) {
    const HotspotCase& c = GetParam();
    const HotspotManifest manifest = ReadHotspotManifest(c.text);
    EXPECT_EQ(manifest.Complete(), c.complete) << manifest.error;
    EXPECT_EQ(manifest.hotspots.size(), c.count);
}

// Angles and depth need a decimal point: 90 is a fault, 90.0 is not. A fault drops the hotspot it
// is in and keeps those before it, so a bad atv in the second leaves a count of 1. A missing
// action matters once there is a parameter to read: with params empty the hotspot is accepted,
// with one entry it is a fault. In the same way an empty trigger list passes, but a trigger
// without onClick does not. The last row leaves out the brackets, so its top level is an object.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotspotManifestTable,
    ::testing::Values(
        HotspotCase{"two hotspots", "[" + Hotspot("10.0", "5.0", "0.0") + "," + Hotspot("-90.0", "0.0", "1.0") + "]",
                    true, 2},
        HotspotCase{"ath 90 without a decimal point", "[" + Hotspot("90", "0.0", "0.0") + "]", false, 0},
        HotspotCase{"depth 0 without a decimal point", "[" + Hotspot("0.0", "0.0", "0") + "]", false, 0},
        HotspotCase{"a fault in the second stops there",
                    "[" + Hotspot("1.0", "0.0", "0.0") + "," + Hotspot("1.0", "2", "0.0") + "]", false, 1},
        HotspotCase{"hotspotFileName missing",
                    R"([{"hotspot_ath":1.0,"hotspot_atv":1.0,"hotspot_depth":1.0,"trigger_events":[]}])", false, 0},
        HotspotCase{"trigger_events missing",
                    R"([{"hotspotFileName":"i.png","hotspot_ath":1.0,"hotspot_atv":1.0,"hotspot_depth":1.0}])", false, 0},
        HotspotCase{"no triggers, no actions", "[" + Hotspot("1.0", "1.0", "1.0", "[]") + "]", true, 1},
        HotspotCase{"onClick missing", "[" + Hotspot("1.0", "1.0", "1.0", "[{}]") + "]", false, 0},
        HotspotCase{"params missing", "[" + Hotspot("1.0", "1.0", "1.0", R"([{"onClick":[{"action":"pagemove"}]}])") + "]",
                    false, 0},
        HotspotCase{"action missing for its params",
                    "[" + Hotspot("1.0", "1.0", "1.0", R"([{"onClick":[{"params":[{"transitionFileName":"b.jpg"}]}]}])") + "]",
                    false, 0},
        HotspotCase{"action missing with no params",
                    "[" + Hotspot("1.0", "1.0", "1.0", R"([{"onClick":[{"params":[]}]}])") + "]", true, 1},
        HotspotCase{"popup angles without a decimal point",
                    "[" + Hotspot("1.0", "1.0", "1.0",
                                  R"([{"onClick":[{"action":"popup","params":[{"popup_img":"x.png","popup_ath":1,"popup_atv":1.0}]}]}])") +
                        "]",
                    false, 0},
        HotspotCase{"the top level is no array", Hotspot("1.0", "1.0", "1.0"), false, 0}),
    [](const ::testing::TestParamInfo<HotspotCase>& info) { return "Case" + std::to_string(info.index); });

TEST(HotspotManifest, LastActionAndParametersWin) {
    // The byte-order mark is joined straight to the opening bracket. That works because "[" is no
    // hex digit and so ends the \xBF escape; a digit or a letter from a to f there would be taken
    // into it.
    const HotspotManifest manifest = ReadHotspotManifest(
        "\xEF\xBB\xBF[" +
        Hotspot("-90.0", "12.5", "0.0",
                R"([{"onClick":[{"action":"pagemove","params":[{"transitionFileName":"b.jpg"},{"transitionFileName":"c.jpg"}]},
                                {"action":"popup","params":[{"popup_img":"p.png","popup_ath":3.5,"popup_atv":-1.25}]}]},
                    {"onClick":[{"action":"PageMove","params":[{"transitionFileName":"ignored.jpg"}]}]}])") +
        "]");
    ASSERT_TRUE(manifest.Complete()) << manifest.error;
    // Three actions in two triggers still make one hotspot: they all write to the same record, and
    // later values replace earlier ones.
    ASSERT_EQ(manifest.hotspots.size(), 1u);
    const HotspotDto& h = manifest.hotspots[0];
    EXPECT_EQ(h.Filename(), "a.jpg");
    EXPECT_EQ(h.HotspotFilename(), "arrow.png");
    EXPECT_FLOAT_EQ(h.Hotspot_ath(), -90.0f);
    EXPECT_FLOAT_EQ(h.Hotspot_atv(), 12.5f);
    EXPECT_FLOAT_EQ(h.Hotspot_depth(), 0.0f);
    // The comparison of "action" is exact: "PageMove" sets the action but reads no parameter.
    EXPECT_EQ(h.Action(), "PageMove");
    // Within the first action c.jpg replaces b.jpg. The later ignored.jpg does not replace it,
    // because its action is spelled "PageMove".
    EXPECT_EQ(h.TransitionFilename(), "c.jpg");
    // The popup values stay although the final action is another one. A later action overwrites
    // the action name but does not clear parameters set earlier.
    EXPECT_EQ(h.PopupImg(), "p.png");
    EXPECT_FLOAT_EQ(h.Popup_ath(), 3.5f);
    EXPECT_FLOAT_EQ(h.Popup_atv(), -1.25f);
}

}  // namespace
}  // namespace vr360
