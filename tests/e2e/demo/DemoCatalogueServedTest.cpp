// The generated demo catalogue, served by the real vr360-server on loopback: what the app's
// catalogue service reads from it (channels, paging, play types, texts), and the files behind
// its URLs (thumbnails, the movie stream with ranges, packages under /blobs for a token only).

#include <httplib.h>

#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DemoFiles.h"
#include "server/demo/DemoContent.h"
#include "service/CatalogueManager.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ServerProcess;

// Starts one server process over a freshly generated small catalogue and checks it from two sides:
// through CatalogueManager, as channel and content lists, and through plain HTTP requests whose
// replies are compared with the files on disk. The suite's set-up fills three static pointers that
// the tests share, and SetUp turns a stored error into a failure of each test. Channels and
// Contents fetch the lists, and Target turns the absolute URLs found in them into paths for
// Client. The tests only read the directory and the server, so they do not depend on their order.
class DemoCatalogueServed : public ::testing::Test {
protected:
    // A failure here fails every test of the suite (an assertion in SetUpTestSuite would only
    // skip them).
    static void SetUpTestSuite() {
        root = new test::TempDir();
        server = new ServerProcess();
        server::demo::DemoContentOptions options;
        options.size = server::demo::DemoSize::Small;
        options.showProgress = false;
        const auto made = server::demo::EnsureDemoContent(Dir(), options);
        // Keeps the message of the first step that failed. The server is started only when the
        // content was made, and an empty string means both steps succeeded.
        setupError = new std::string(!made.ok ? made.error : !server->Start(Dir()) ? server->Error() : "");
    }
    static void TearDownTestSuite() {
        // The server goes before the directory it was started on.
        delete server;
        delete root;
        delete setupError;
    }
    void SetUp() override { ASSERT_TRUE(setupError->empty()) << *setupError; }
    static fs::path Dir() { return root->Path() / "demo"; }

    static std::shared_ptr<CatalogueManager> Service() {
        // Address and key come from the started server, so SetUp's check has to pass before this
        // is called.
        return CatalogueManager::GetInstance(BackendConfig{server->BaseUrl(), server->AppKey()}, InlineDelivery());
    }
    static ChannelDtoList Channels() {
        auto service = Service();
        // The callback holds only a weak pointer to this result. Should it run after the function
        // has returned, lock() gives null and nothing is written, where a reference to a local
        // would dangle.
        auto out = std::make_shared<std::optional<ChannelDtoList>>();
        std::weak_ptr<std::optional<ChannelDtoList>> target = out;
        RequestHandle request = service->getChannelList([target](std::optional<ChannelDtoList> list) {
            if (auto t = target.lock()) *t = std::move(list);
        });
        // An EXPECT, because ASSERT macros do not compile in a function that returns a value.
        // After a time-out the function goes on and returns what it has.
        EXPECT_TRUE(test::WaitUntil([&] { return service->IsChannelListComplete(); }));
        return out->value_or(ChannelDtoList{});
    }
    static ContentDtoList Contents(std::int32_t channel) {
        auto service = Service();
        auto out = std::make_shared<std::optional<ContentDtoList>>();
        std::weak_ptr<std::optional<ContentDtoList>> target = out;
        RequestHandle request = service->getContentList(channel, [target](std::optional<ContentDtoList> list) {
            if (auto t = target.lock()) *t = std::move(list);
        });
        EXPECT_TRUE(test::WaitUntil([&] { return service->IsContentListComplete(); }));
        // An empty list stands for a channel without contents and for a list that never came, so
        // callers have to check counts.
        return out->value_or(ContentDtoList{});
    }
    // The path and query of an absolute URL the server gave, e.g. "/files/a.jpg".
    static std::string Target(const std::string& url) {
        // The base URL has to end in a slash: with "files/a.jpg" after it the result is
        // "/files/a.jpg". A URL shorter than the base makes substr throw, which fails the test.
        const std::string prefix = server->BaseUrl();
        EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
        return "/" + url.substr(prefix.size());
    }
    static httplib::Client Client() { return httplib::Client("127.0.0.1", server->Port()); }

    static inline test::TempDir* root = nullptr;
    static inline ServerProcess* server = nullptr;
    static inline std::string* setupError = nullptr;
};

// A missing field and an empty one both read as "", so comparisons made through this cannot tell
// them apart.
std::string Text(const DtoField& field) { return field ? *field : std::string(); }

// A character of three UTF-8 bytes from the CJK blocks (kana U+3040.. to kanji ..U+9FFF).
bool HasCjk(const std::string& text) {
    // Adding 2 to i, instead of subtracting from size(), keeps texts shorter than three bytes from
    // wrapping the unsigned bound.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Lead bytes E3 to E9 span U+3000 to U+9FFF. For example U+3042 is E3 81 82: the lead is
        // in range and 81 & C0 gives 80, a continuation byte.
        if (lead >= 0xE3 && lead <= 0xE9 && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) return true;
    }
    return false;
}

TEST_F(DemoCatalogueServed, FourChannelsOneWithPagesEveryPlayTypeAndEveryLayout) {
    const ChannelDtoList channels = Channels();
    ASSERT_EQ(channels.size(), 4u);
    std::set<std::pair<std::string, std::string>> layouts;  // stereoscopic, dimention_type
    std::size_t longest = 0;
    std::set<std::string> playTypes, contentIds;
    bool japanese = false, wrapping = false;
    for (const auto& channel : channels) {
        EXPECT_FALSE(Text(channel->Title()).empty());
        EXPECT_FALSE(Text(channel->Summary()).empty());
        const ContentDtoList contents = Contents(std::stoi(Text(channel->ChannelID())));
        longest = std::max(longest, contents.size());
        for (const auto& content : contents) {
            // The set outlives the channel loop, so an id repeated in another channel is caught
            // too.
            EXPECT_TRUE(contentIds.insert(Text(content->ContentID())).second) << "content id twice: " << Text(content->ContentID());
            playTypes.insert(Text(content->PlayType()));
            layouts.insert({Text(content->Stereoscopic()), Text(content->DimentionType())});
            EXPECT_EQ(Text(content->ChannelID()), Text(channel->ChannelID()));
            EXPECT_FALSE(Text(content->Title()).empty());
            EXPECT_FALSE(Text(content->Author()).empty());
            EXPECT_EQ(Text(content->Container()), "demo");
            const std::string title = Text(content->Title());
            japanese = japanese || HasCjk(title);
            // Sizes are bytes, not characters: 14 kana take 42 bytes and already pass the 40.
            wrapping = wrapping || title.size() > 40 || Text(content->Summary()).size() > 120;
        }
    }
    EXPECT_EQ(longest, 9u) << "one channel has nine contents, so that its list has pages";
    EXPECT_EQ(playTypes, (std::set<std::string>{"video", "slideshow", "picture"}));
    // The garden movie leaves stereoscopic to its own metadata.
    EXPECT_EQ(layouts, (std::set<std::pair<std::string, std::string>>{
                           {"0", "360"}, {"top-bottom", "360"}, {"side-by-side", "180"}, {"", "360"}}));
    EXPECT_TRUE(japanese) << "one title is in Japanese";
    EXPECT_TRUE(wrapping) << "some texts are long enough to wrap";
}

TEST_F(DemoCatalogueServed, EveryThumbnailIsAJpegUnderFiles) {
    std::vector<std::string> urls;
    for (const auto& channel : Channels()) {
        urls.push_back(Text(channel->ThumbnailURL()));
        for (const auto& content : Contents(std::stoi(Text(channel->ChannelID())))) urls.push_back(Text(content->ThumbnailURL()));
    }
    // Four channel thumbnails plus 17 contents make 21. A list that came back empty would
    // otherwise shorten the loop unnoticed.
    ASSERT_EQ(urls.size(), 4u + 3u + 9u + 2u + 3u);
    std::set<std::string> names;
    for (const std::string& url : urls) {
        // The card cache keeps a thumbnail under the URL's last segment: the names must differ.
        EXPECT_TRUE(names.insert(url.substr(url.rfind('/') + 1)).second) << url;
        auto client = Client();
        auto reply = client.Get(Target(url));
        ASSERT_TRUE(reply) << url;
        EXPECT_EQ(reply->status, 200) << url;
        const auto size = test::JpegSize(reply->body);
        ASSERT_TRUE(size) << url << " is not a JPEG";
        EXPECT_EQ(size->first, 2 * size->second) << url;
    }
}

TEST_F(DemoCatalogueServed, TheMovieStreamsWithRangesAndDownloadsWithAToken) {
    ContentDtoPtr movie;
    // There is no break, so the last video of channel 1 is the one kept.
    for (const auto& content : Contents(1))
        if (Text(content->PlayType()) == "video") movie = content;
    ASSERT_TRUE(movie);
    const std::string file = test::ReadBytes(Dir() / "videos/harbour-lights.mp4");
    ASSERT_GT(file.size(), 1000u);
    // The index comes first, so a player can start on the first bytes.
    EXPECT_EQ(file.substr(4, 4), "ftyp");
    EXPECT_LT(file.find("moov"), file.find("mdat"));

    auto client = Client();
    // Both ends of a range are inclusive: 100-299 is 200 bytes, hence substr(100, 200).
    auto part = client.Get(Target(Text(movie->StreamingURL())), {{"Range", "bytes=100-299"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, file.substr(100, 200));

    const std::string download = Target(Text(movie->DownloadURL()));
    EXPECT_EQ(download.rfind("/blobs/demo/", 0), 0u) << download;
    // Asked first without a token, so the 200 further down is owed to the query alone.
    auto refused = client.Get(download);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);

    auto token = client.Get("/api/blobsas?cn=demo&am=60000", {{"X-MOBILE-APPLICATION", server->AppKey()}});
    ASSERT_TRUE(token);
    ASSERT_EQ(token->status, 200) << token->body;
    // The token is itself a query string and goes behind the "?" unchanged.
    const std::string query = nlohmann::json::parse(token->body).at("token").get<std::string>();
    auto whole = client.Get(download + "?" + query);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole movie.
    EXPECT_TRUE(whole->body == file);
    EXPECT_EQ(Text(movie->FileSize()), std::to_string(file.size()));
}

TEST_F(DemoCatalogueServed, EveryPackageDownloadsWithATokenAndMatchesItsFile) {
    auto client = Client();
    auto token = client.Get("/api/blobsas?cn=demo&am=60000", {{"X-MOBILE-APPLICATION", server->AppKey()}});
    ASSERT_TRUE(token);
    const std::string query = nlohmann::json::parse(token->body).at("token").get<std::string>();
    int packages = 0;
    for (const auto& channel : Channels())
        for (const auto& content : Contents(std::stoi(Text(channel->ChannelID())))) {
            const std::string url = Text(content->DownloadURL());
            // Contents without a package are passed over, and so are videos, whose download is a
            // movie and not a zip.
            if (url.empty() || Text(content->PlayType()) == "video") continue;
            const std::string target = Target(url);
            // Must stop here on a mismatch, since the file's path is cut from this prefix below.
            ASSERT_EQ(target.rfind("/blobs/demo/packages/", 0), 0u) << target;
            auto reply = client.Get(target + "?" + query);
            ASSERT_TRUE(reply) << target;
            EXPECT_EQ(reply->status, 200) << target;
            EXPECT_EQ(reply->body.substr(0, 2), "PK") << target;
            // Cutting the prefix with its last slash leaves a relative "packages/..." path. With a
            // leading slash, the / operator would drop Dir().
            EXPECT_TRUE(reply->body == test::ReadBytes(Dir() / target.substr(std::string("/blobs/demo/").size()))) << target;
            EXPECT_EQ(Text(content->FileSize()), std::to_string(reply->body.size())) << target;
            ++packages;
        }
    // The exact total, 13, fails the test when the loop skipped packages or saw none.
    EXPECT_EQ(packages, 2 + 8 + 2 + 1);
}

}  // namespace
}  // namespace vr360
