// vr360 channels / contents against the real vr360-server, a closed port, and a loopback server
// that answers garbage.

#include <iostream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/CatalogueCommands.h"
#include "service/BackendConfig.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

using test::ServerProcess;

// Holds what one in-process catalogue command left behind: the exit code and the two output
// streams, kept apart so a test can require text in err and nothing in out. With adds the backend
// flags to an argument list, RunCommand runs it and fills this struct, and the assertions read it.
// The CatalogueCommandsTest cases share one server process and its catalogue, while the
// large-channel case starts its own. The BackendConfigTest cases use none of this and call
// ResolveBackendConfig directly with a made-up environment.
struct CommandRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Takes args by value, so the caller's list is untouched, and puts the flags last: {"contents",
// "3"} becomes contents 3 --backend URL --app-key KEY. An empty list yields the flags alone, which
// is how the no-subcommand case is built.
std::vector<std::string> With(std::vector<std::string> args, const std::string& url, const std::string& key) {
    args.insert(args.end(), {"--backend", url, "--app-key", key});
    return args;
}

CommandRun RunCommand(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    // rdbuf returns the buffer it replaces, which is kept for the restore below. The swap affects
    // the whole process, so two calls must not overlap and other threads' console output during
    // the command lands here too.
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    CommandRun run;
    run.code = RunCatalogueCommand(args);
    // The old buffers go back before out and err are destroyed; otherwise cout and cerr would
    // point at dead buffers on the next write.
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The directory and the server are static, so one start serves the whole suite. These tests just
// read the catalogue, which keeps them independent of the order they run in.
class CatalogueCommandsTest : public ::testing::Test {
protected:
    // A failed shared set-up is kept here and fails each test in SetUp: an assertion in
    // SetUpTestSuite would only skip the tests, and the run would still pass.
    static void SetUpTestSuite() {
        // Statics outlive the suite, so under --gtest_repeat an error from an earlier round would
        // otherwise fail the next one.
        setupError.clear();
        dir = new test::ScratchDir();
        dir->Write("catalogue.json", R"({"channels":[
            {"channel_id":"3","title":"Second","summary":"b","disp_order":"2","contents":[
               {"content_id":"31","title":"Movie","author":"Ann","play_type":"video","disp_order":"1","container":"c"}]},
            {"channel_id":"4","title":"First","summary":"a","disp_order":"1","contents":[
               {"content_id":"41","title":"Quote \" back \\ slash / line\nfeed\ttab \u0001 \u00e9t\u00e9 \ud83c\udf0d","disp_order":"1"},
               {"content_id":"42","disp_order":"2","summary":""}]}]})");
        server = new ServerProcess();
        if (!server->Start(dir->Path())) setupError = "the server did not start: " + server->Error();
    }
    void SetUp() override { ASSERT_TRUE(setupError.empty()) << setupError; }
    static void TearDownTestSuite() {
        // The server works from this directory, so it is ended before the directory object goes.
        delete server;
        delete dir;
    }
    static inline test::ScratchDir* dir = nullptr;
    static inline ServerProcess* server = nullptr;
    static inline std::string setupError;
};

TEST_F(CatalogueCommandsTest, ChannelsTableInDisplayOrder) {
    const CommandRun run = RunCommand(With({"channels"}, server->BaseUrl(), server->AppKey()));
    EXPECT_EQ(run.code, 0) << run.err;
    const auto first = run.out.find("First");
    const auto second = run.out.find("Second");
    // rfind with position 0 can match at the start alone, so this means "the output begins with
    // ID", the table's heading.
    EXPECT_EQ(run.out.rfind("ID", 0), 0u) << run.out;
    // Both titles must be found before they are compared: npos is the largest size_t, so a missing
    // Second would satisfy the less-than check.
    ASSERT_NE(first, std::string::npos) << run.out;
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

TEST_F(CatalogueCommandsTest, JsonGivesTheRecordsAsReceived) {
    const CommandRun channels = RunCommand(With({"channels", "--json"}, server->BaseUrl(), server->AppKey()));
    ASSERT_EQ(channels.code, 0) << channels.err;
    const auto list = nlohmann::json::parse(channels.out);
    ASSERT_EQ(list.size(), 2u);
    // Whole-object equality: key order does not matter, but an extra field such as the channel's
    // contents, or disp_order turned into a number, fails.
    EXPECT_EQ(list[0], nlohmann::json({{"channel_id", "4"}, {"title", "First"}, {"summary", "a"}, {"disp_order", "1"}}));

    const CommandRun contents = RunCommand(With({"contents", "3", "--json"}, server->BaseUrl(), server->AppKey()));
    ASSERT_EQ(contents.code, 0) << contents.err;
    const auto items = nlohmann::json::parse(contents.out);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["author"], "Ann");

    // A channel the channel list does not have is an error, not an empty list.
    const CommandRun unlisted = RunCommand(With({"contents", "77"}, server->BaseUrl(), server->AppKey()));
    // Code 1 is a well-formed request that failed; code 2 in the failure table below is a command
    // line that could not be used.
    EXPECT_EQ(unlisted.code, 1);
    EXPECT_NE(unlisted.err.find("no channel 77"), std::string::npos) << unlisted.err;
    EXPECT_EQ(unlisted.out, "");
}

// The records are written one at a time; the text must stay exactly the JSON library's own
// indented dump of the list: escapes, raw UTF-8, empty texts, separators and the last line feed.
TEST_F(CatalogueCommandsTest, JsonTextIsTheIndentedDumpOfTheList) {
    for (const char* channel : {"4", "3"}) {
        SCOPED_TRACE(channel);
        const CommandRun run = RunCommand(With({"contents", channel, "--json"}, server->BaseUrl(), server->AppKey()));
        ASSERT_EQ(run.code, 0) << run.err;
        // ordered_json keeps keys in the order they were read, so dumping it again gives the same
        // text. Plain json would sort the keys and the comparison could fail on order alone.
        const auto parsed = nlohmann::ordered_json::parse(run.out);
        EXPECT_EQ(run.out, parsed.dump(2) + "\n");
    }
    const CommandRun tricky = RunCommand(With({"contents", "4", "--json"}, server->BaseUrl(), server->AppKey()));
    const auto items = nlohmann::json::parse(tricky.out);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["title"], "Quote \" back \\ slash / line\nfeed\ttab \x01 \u00e9t\u00e9 \U0001F30D");
    EXPECT_EQ(items[1]["summary"], "");
    const CommandRun channels = RunCommand(With({"channels", "--json"}, server->BaseUrl(), server->AppKey()));
    ASSERT_EQ(channels.code, 0) << channels.err;
    EXPECT_EQ(channels.out, nlohmann::ordered_json::parse(channels.out).dump(2) + "\n");
}

// A channel whose content list reply is over 20 MiB (past the 16 MiB of other replies) is
// listed whole, each record as the server gave it.
TEST(LargeChannelCommandTest, AListReplyOfTwentyMebibytesIsListed) {
    constexpr int kContents = 8000;
    // 8000 summaries of 2600 bytes are 20,800,000 bytes, just short of 20 MiB (20,971,520). The
    // ids, keys and punctuation of the records carry the total past it, so shrinking either number
    // can defeat the test.
    const std::string about(2600, 'a');
    nlohmann::json contents = nlohmann::json::array();
    for (int i = 0; i < kContents; ++i) {
        // disp_order equals the index, so numeric order leaves record 7999 last, as checked below.
        // Ordering by text would put 999 there.
        contents.push_back({{"content_id", std::to_string(i)}, {"channel_id", "9"}, {"summary", about},
                            {"disp_order", std::to_string(i)}});
    }
    test::ScratchDir dir;
    dir.Write("catalogue.json",
              nlohmann::json({{"channels", {{{"channel_id", "9"}, {"title", "Big"}, {"contents", contents}}}}}).dump());
    ServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path())) << server.Error();
    const CommandRun run = RunCommand(With({"contents", "9", "--json"}, server.BaseUrl(), server.AppKey()));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_GT(run.out.size(), std::size_t{20} << 20);
    const auto items = nlohmann::json::parse(run.out);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kContents));
    EXPECT_EQ(items[kContents - 1]["content_id"], std::to_string(kContents - 1));
    EXPECT_EQ(items[kContents - 1]["summary"], about);
}

TEST_F(CatalogueCommandsTest, FailuresExitNonZeroWithAClearMessage) {
    test::FixedReplyServer garbage;
    garbage.SetReply(200, "<html>not a catalogue</html>");
    const std::string closed = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // Code 1 covers a backend that is unreachable, refuses the key or answers garbage; code 2
    // covers arguments rejected as such. The two code-2 rows pass a key the server would refuse,
    // so their messages also show that the arguments are judged first.
    const std::vector<Case> cases = {
        {"unreachable", With({"channels"}, closed, "k"), 1, "cannot reach the backend"},
        {"wrong key", With({"channels"}, server->BaseUrl(), "WrongKey"), 1, "refused the application key"},
        {"garbage", With({"contents", "3"}, garbage.BaseUrl(), "k"), 1, "not a catalogue"},
        {"bad channel id", With({"contents", "x3"}, server->BaseUrl(), "k"), 2, "CHANNEL_ID"},
        {"no subcommand", With({}, server->BaseUrl(), "k"), 2, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = RunCommand(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err.find("WrongKey"), std::string::npos) << "the key is never shown";
    }
}

TEST(BackendConfigTest, FlagsThenEnvironmentThenConfigFile) {
    test::ScratchDir config;
    config.Write("vr360/config.json", R"({"backend_url":"http://file.example","app_key":"FILEKEY"})");
    // Builds a fake environment lookup. XDG_CONFIG_HOME points at the scratch directory, so the
    // developer's own configuration cannot leak in. The inner lambda copies vars because it
    // outlives this call.
    auto env = [&](std::map<std::string, std::string> vars) {
        vars["XDG_CONFIG_HOME"] = config.Path().string();
        return [vars](const std::string& name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
    };
    auto fromFile = ResolveBackendConfig({"channels"}, env({}));
    ASSERT_TRUE(fromFile.Config) << fromFile.Error;
    // The file's URL has no final slash; the resolved one gains it, so paths can be appended
    // directly.
    EXPECT_EQ(fromFile.Config->AppURL, "http://file.example/");
    EXPECT_EQ(fromFile.Config->AppKey, "FILEKEY");
    EXPECT_EQ(fromFile.RemainingArgs, std::vector<std::string>{"channels"});

    // The config file is still in place, so this shows the environment winning over it.
    auto fromEnv = ResolveBackendConfig({}, env({{"VR360_BACKEND_URL", "https://env.example/"}, {"VR360_APP_KEY", "ENVKEY"}}));
    ASSERT_TRUE(fromEnv.Config);
    EXPECT_EQ(fromEnv.Config->AppURL, "https://env.example/");
    EXPECT_EQ(fromEnv.Config->AppKey, "ENVKEY");

    // Covers both spellings, a separate value and --name=value. The flag URL competes with one
    // from the environment, the flag key with the file's, and the unrecognised x is handed back
    // for the caller.
    auto fromFlags = ResolveBackendConfig({"--backend", "http://flag.example/", "--app-key=FLAGKEY", "x"},
                                          env({{"VR360_BACKEND_URL", "https://env.example/"}}));
    ASSERT_TRUE(fromFlags.Config);
    EXPECT_EQ(fromFlags.Config->AppURL, "http://flag.example/");
    EXPECT_EQ(fromFlags.Config->AppKey, "FLAGKEY");
    EXPECT_EQ(fromFlags.RemainingArgs, std::vector<std::string>{"x"});
}

TEST(BackendConfigTest, ErrorsNameWhatIsMissing) {
    test::ScratchDir config;
    // Everything but the config directory is unset, and that directory stays empty until the last
    // case, so each error stems from what the case leaves out.
    auto env = [&](const std::string& name) -> std::optional<std::string> {
        if (name == "XDG_CONFIG_HOME") return config.Path().string();
        return std::nullopt;
    };
    auto none = ResolveBackendConfig({}, env);
    EXPECT_FALSE(none.Config);
    EXPECT_NE(none.Error.find("backend URL"), std::string::npos);
    EXPECT_NE(none.Error.find("application key"), std::string::npos);
    EXPECT_NE(none.Error.find((config.Path() / "vr360" / "config.json").string()), std::string::npos);

    // With a key given, the error must name the URL alone; listing both regardless would mislead
    // the user.
    auto keyOnly = ResolveBackendConfig({"--app-key", "SECRETKEY"}, env);
    EXPECT_NE(keyOnly.Error.find("backend URL"), std::string::npos);
    EXPECT_EQ(keyOnly.Error.find("application key"), std::string::npos);

    auto badScheme = ResolveBackendConfig({"--backend", "ftp://x/", "--app-key", "SECRETKEY"}, env);
    EXPECT_FALSE(badScheme.Config);
    EXPECT_NE(badScheme.Error.find("http"), std::string::npos);
    EXPECT_EQ(badScheme.Error.find("SECRETKEY"), std::string::npos);

    // Written last, since the cases above rely on there being no config file.
    config.Write("vr360/config.json", "{broken");
    auto broken = ResolveBackendConfig({}, env);
    EXPECT_FALSE(broken.Config);
    EXPECT_NE(broken.Error.find("config.json"), std::string::npos);
}

}  // namespace
}  // namespace vr360
