// The command line as a person meets it, through the real vr360 and vr360-server binaries:
// --offline holds for every command, a channel the catalogue does not list is an error, one
// message for a refused key, progress lines that agree with their byte counts, tables that
// line up with Japanese rows, results on stdout and the log's information lines only with
// --verbose, escaped bidi controls, --version, and the window's log file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/MediaFiles.h"
#include "support/PackageFixtures.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts overlapping matches too, because the search resumes one character after the last match:
// "aa" occurs twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A final newline adds no empty line: "a\nb\n" gives two lines and an empty text none. The row
// counts asserted in the tests rely on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Terminal columns, counted apart from the app's own rule: a three-byte UTF-8 character from
// U+3000 to U+9FFF (kana, kanji) takes two columns, every other character one.
std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte alone tells the length of a character, so the text must be well-formed
        // UTF-8. "紅葉と桜" is 12 bytes, read as four steps of 3 bytes and 2 columns each, which makes
        // 8 columns.
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        columns += length == 3 && b >= 0xE3 && b <= 0xE9 ? 2 : 1;
        i += length;
    }
    return columns;
}

// The column at which `cell` starts in `line`.
std::size_t ColumnOf(const std::string& line, const std::string& cell) {
    const std::size_t at = line.find(cell);
    // find gives a byte offset, which is no use for alignment: a kanji to the left of the cell
    // takes three bytes but two columns. So the text before the cell is measured in columns, and
    // the result counts from 0.
    return at == std::string::npos ? std::string::npos : Columns(line.substr(0, at));
}

// The units are decimal, so 2.5 MB is 2,500,000 bytes; a value in B comes back unchanged.
double Bytes(double value, const std::string& unit) {
    if (unit == "kB") return value * 1e3;
    if (unit == "MB") return value * 1e6;
    if (unit == "GB") return value * 1e9;
    return value;
}

// The catalogue and the server are made once and shared by the whole suite, while mData belongs to
// a single test. Runs within one test therefore see each other's installs, but a test does not
// depend on what another has installed.
class CommandLineFaultsTest : public ::testing::Test {
protected:
    // A failed shared set-up is kept here and fails each test in SetUp.
    static void SetUpTestSuite() {
        // The string is static, so when the suite is repeated in one process an error from the
        // previous round would otherwise still fail every test.
        setupError.clear();
        catalogue = new test::TempDir();
        // Large enough that the install's progress is read several times on the way.
        catalogue->Write("big.mp4", test::MovieBytes(test::RandomBytes(24'000'000, 5)));
        catalogue->Write("small.mp4", test::MovieBytes("a small movie"));
        catalogue->Write("catalogue.json", R"({"channels":[
            {"channel_id":"1","title":"Movies","summary":"Films","disp_order":"1","contents":[
              {"content_id":"big","title":"Big movie","play_type":"video","download_url":"big.mp4","container":"box"},
              {"content_id":"small","title":"Small movie","play_type":"video","download_url":"small.mp4","container":"box"}]},
            {"channel_id":"2","title":"日本の四季","summary":"紅葉と桜","disp_order":"2","contents":[
              {"content_id":"kyoto","title":"京都の紅葉","play_type":"video","download_url":"small.mp4","container":"box"}]},
            {"channel_id":"3","title":"Empty","summary":"Nothing yet","disp_order":"3"},
            {"channel_id":"4","title":"Evil \u202etxt.exe","summary":"a\u2066b\u2069c","disp_order":"4","contents":[
              {"content_id":"evil","title":"x\u202eevil","play_type":"video","download_url":"small.mp4","container":"box"}]}]})");
        server = new test::ServerProcess();
        if (!server->Start(catalogue->Path())) setupError = "the server did not start: " + server->Error();
    }
    static void TearDownTestSuite() {
        // The server goes before the catalogue, since it was started on that directory.
        delete server;
        delete catalogue;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(setupError.empty()) << setupError; }

    // vr360 with this test's data directory, and the backend unless `backend` is false.
    test::ProcessResult Run(std::vector<std::string> args, bool backend = true, const std::string& key = "") const {
        // The list is taken by value, so the options added here do not reach the caller's copy;
        // several tests reuse theirs.
        args.insert(args.end(), {"--data-dir", mData.Path().string()});
        // An empty key stands for the server's own one, so only the test of a refused key has to
        // pass something. Without a backend the key is not used.
        if (backend) args.insert(args.end(), {"--backend", server->BaseUrl(), "--app-key", key.empty() ? server->AppKey() : key});
        return test::RunProcessSeparated(test::BuildArtifact("src/vr360"), args, 120);
    }
    // Reads the server's log on stderr, which covers the requests of the whole suite so far. Only
    // the difference between two calls says anything about one command.
    static std::size_t ApiRequests() { return Count(server->StderrText(), "GET /api/"); }

    static inline test::TempDir* catalogue = nullptr;
    static inline test::ServerProcess* server = nullptr;
    static inline std::string setupError;
    test::TempDir mData;
};

// Puts --offline both before and after the command, with the test server and with --demo. In each
// case the command must fail with exit code 1, say why on stderr, print no result and leave the
// server's request count as it was.
TEST_F(CommandLineFaultsTest, OfflineTheBackendCommandsSaySoAndAskNothing) {
    struct Case {
        std::vector<std::string> args;
        bool backend;
    } cases[] = {
        {{"channels", "--offline"}, true},
        {{"contents", "1", "--offline"}, true},
        {{"--offline", "install", "small"}, true},
        {{"--demo", "--offline", "install", "103"}, false},
        {{"--demo", "--offline", "channels"}, false},
    };
    for (const Case& c : cases) {
        const std::size_t before = ApiRequests();
        const test::ProcessResult r = Run(c.args, c.backend);
        // Labels the failure messages with the first two arguments, so a new case needs at least
        // two.
        const std::string name = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.exitCode, 1) << name << ": " << r.errors;
        EXPECT_TRUE(Contains(r.errors, "offline")) << name << ": " << r.errors;
        EXPECT_EQ(r.output, "") << name;
        EXPECT_EQ(ApiRequests(), before) << name << " asked the backend";
    }
    // Nothing of the demo was made or installed.
    EXPECT_FALSE(fs::exists(mData.Path() / "Downlords" / "103"));
    // What needs no backend works offline.
    const test::ProcessResult installed = Run({"installed", "--offline"});
    EXPECT_EQ(installed.exitCode, 0) << installed.errors;
    // All the runs above used the same data directory, so the exact text also shows that the
    // refused installs left nothing listed.
    EXPECT_EQ(installed.output, "no installed contents\n");
}

// Tells two cases apart that both have nothing to list: channel 99 is not in the catalogue and
// fails with exit code 1, while channel 3 is there without contents and succeeds.
TEST_F(CommandLineFaultsTest, AChannelTheListDoesNotHaveIsAnErrorAnEmptyOneIsNot) {
    const test::ProcessResult missing = Run({"contents", "99"});
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_TRUE(Contains(missing.errors, "no channel 99")) << missing.errors;
    EXPECT_EQ(missing.output, "");

    const test::ProcessResult empty = Run({"contents", "3"});
    EXPECT_EQ(empty.exitCode, 0) << empty.errors;
    EXPECT_EQ(empty.output, "no contents in channel 3\n");
    // With --json the empty result is an empty array instead of the sentence, so that a program
    // reading it still gets valid JSON.
    EXPECT_EQ(Run({"contents", "3", "--json"}).output, "[]\n");

    // The counterpart to the two cases above: a channel with contents still lists them.
    const test::ProcessResult listed = Run({"contents", "1"});
    EXPECT_EQ(listed.exitCode, 0) << listed.errors;
    EXPECT_TRUE(Contains(listed.output, "Big movie")) << listed.output;
}

TEST_F(CommandLineFaultsTest, ARefusedKeyReadsTheSameInEveryCommand) {
    const std::string wrong = "WrongKey0123456789abcdefghijklmno";
    std::vector<std::string> messages;
    // Covers listing channels, listing contents, and installing with and without a named channel,
    // as the wording must not depend on which command met the refusal.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"channels"}, {"contents", "1"}, {"install", "small"}, {"install", "small", "--channel", "1"}}) {
        const test::ProcessResult r = Run(args, true, wrong);
        EXPECT_EQ(r.exitCode, 1) << args[0] << ": " << r.errors;
        EXPECT_EQ(r.output, "") << args[0];
        std::string message;
        // Picks the program's own message out of whatever else is on stderr; the last such line
        // counts. If there is none, the message stays empty and the check below fails.
        for (const std::string& line : Lines(r.errors))
            if (line.rfind("vr360: ", 0) == 0) message = line;
        EXPECT_TRUE(Contains(message, "refused the application key (HTTP 401)")) << args[0] << ": " << r.errors;
        messages.push_back(message);
    }
    // Comparing with the first message is enough to show that they are all equal.
    for (const std::string& message : messages) EXPECT_EQ(message, messages.front());
}

// Follows one item through install, a second install and removal, with a channel listing in
// between, and checks at each step which stream the text goes to.
TEST_F(CommandLineFaultsTest, ResultsGoToStdoutAndInformationLinesOnlyWithVerbose) {
    const test::ProcessResult install = Run({"install", "small"});
    ASSERT_EQ(install.exitCode, 0) << install.errors;
    const std::vector<std::string> out = Lines(install.output);
    // Stdout holds the result alone; the "installing" line belongs on stderr, where the next
    // checks look for it.
    ASSERT_EQ(out.size(), 1u) << install.output;
    // rfind with position 0 can match only at the very start, so this tests for a prefix. The rest
    // of the line varies and is not checked.
    EXPECT_EQ(out[0].rfind("installed small in ", 0), 0u) << install.output;
    EXPECT_TRUE(Contains(install.errors, "installing small (Small movie)")) << install.errors;
    EXPECT_FALSE(Contains(install.errors, "[info]")) << install.errors;

    // The same data directory still holds the first install, so this run has nothing to fetch. It
    // succeeds and says so on stdout, with stderr left empty.
    const test::ProcessResult again = Run({"install", "small"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(Contains(again.output, "small is already installed")) << again.output;
    EXPECT_EQ(again.errors, "");

    const test::ProcessResult channels = Run({"channels"});
    EXPECT_EQ(channels.exitCode, 0);
    EXPECT_EQ(channels.errors, "");
    EXPECT_TRUE(Contains(channels.output, "Movies"));

    const test::ProcessResult verbose = Run({"--verbose", "channels"});
    EXPECT_EQ(verbose.exitCode, 0);
    EXPECT_TRUE(Contains(verbose.errors, "[info] ")) << verbose.errors;
    // --verbose may add to stderr only: stdout must stay the same to the byte, so that a script
    // can read it either way.
    EXPECT_EQ(verbose.output, channels.output);

    const test::ProcessResult removed = Run({"remove", "small"});
    EXPECT_EQ(removed.output, "removed small\n");
    EXPECT_EQ(removed.errors, "");
}

TEST_F(CommandLineFaultsTest, ProgressLinesOffATerminalAgreeWithTheirByteCounts) {
    const test::ProcessResult r = Run({"install", "big"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // Captures the percentage, then number and unit of the bytes received, then number and unit of
    // the total.
    const std::regex progress(R"(downloading: (\d+)% \(([0-9.]+) (B|kB|MB|GB) of ([0-9.]+) (B|kB|MB|GB)\))");
    int lines = 0;
    for (const std::string& line : Lines(r.errors)) {
        std::smatch m;
        // The whole line has to match, so other lines on stderr, such as the one naming the item,
        // are passed over.
        if (!std::regex_match(line, m, progress)) continue;
        ++lines;
        const double percent = std::stod(m[1]);
        const double received = Bytes(std::stod(m[2]), m[3]);
        const double total = Bytes(std::stod(m[4]), m[5]);
        // The byte counts are rounded to a tenth of their unit.
        const double slack = 100.0 * (Bytes(0.05, m[3]) / total + received * Bytes(0.05, m[5]) / (total * total)) + 1.0;
        // For "downloading: 42% (10.1 MB of 24.0 MB)" the counts give 42.08%. Rounding both to 0.1
        // MB can shift that by about 0.30, and the added 1.0 allows for a percentage in whole
        // numbers, so the slack is about 1.30 and the difference of 0.08 passes.
        EXPECT_LE(std::abs(percent - 100.0 * received / total), slack) << line;
    }
    // Without this the test would pass when no line matched and the loop had compared nothing.
    EXPECT_GE(lines, 2) << r.errors;
}

TEST_F(CommandLineFaultsTest, TablesLineUpWithJapaneseRows) {
    const test::ProcessResult channels = Run({"channels"});
    ASSERT_EQ(channels.exitCode, 0) << channels.errors;
    const std::vector<std::string> rows = Lines(channels.output);
    // A fatal check, because the rows up to index 3 are read below: the heading and the first
    // three channels in catalogue order.
    ASSERT_GE(rows.size(), 4u) << channels.output;
    // The heading sets the column that the summaries must share. Row 2 is the one with Japanese
    // text, which would be out of step if the padding counted bytes or characters instead of
    // terminal columns.
    const std::size_t summary = ColumnOf(rows[0], "SUMMARY");
    EXPECT_EQ(ColumnOf(rows[1], "Films"), summary) << channels.output;
    EXPECT_EQ(ColumnOf(rows[2], "紅葉と桜"), summary) << channels.output;
    EXPECT_EQ(ColumnOf(rows[3], "Nothing yet"), summary) << channels.output;

    // One item with a Japanese title and one with an ASCII title, so that the table of installed
    // items has both kinds of row.
    ASSERT_EQ(Run({"install", "kyoto"}).exitCode, 0);
    ASSERT_EQ(Run({"install", "small"}).exitCode, 0);
    const test::ProcessResult installed = Run({"installed"});
    const std::vector<std::string> lines = Lines(installed.output);
    // The heading and the two items just installed.
    ASSERT_EQ(lines.size(), 3u) << installed.output;
    const std::size_t type = ColumnOf(lines[0], "TYPE");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(ColumnOf(lines[i], "video"), type) << installed.output;
}

// Sends text with direction controls through the table, the JSON output, the contents list, the
// install messages and the list of installed items. Each has to show the control as a visible
// escape, and none may pass the raw character on to the terminal.
TEST_F(CommandLineFaultsTest, BidiControlsFromTheCatalogueArePrintedEscaped) {
    // The UTF-8 bytes of U+202E and U+2066, for the search at the end of the test.
    const std::string rlo = "\xe2\x80\xae", lri = "\xe2\x81\xa6";
    const test::ProcessResult table = Run({"channels"});
    EXPECT_TRUE(Contains(table.output, "Evil \\u202etxt.exe")) << table.output;
    EXPECT_TRUE(Contains(table.output, "a\\u2066b\\u2069c")) << table.output;

    const test::ProcessResult json = Run({"channels", "--json"});
    EXPECT_TRUE(Contains(json.output, "Evil \\u202etxt.exe")) << json.output;

    const test::ProcessResult contents = Run({"contents", "4"});
    EXPECT_TRUE(Contains(contents.output, "x\\u202eevil")) << contents.output;

    // The title shows up on stderr here, in the line that names the item being installed, so this
    // time the errors are searched.
    const test::ProcessResult install = Run({"install", "evil"});
    ASSERT_EQ(install.exitCode, 0) << install.errors;
    EXPECT_TRUE(Contains(install.errors, "x\\u202eevil")) << install.errors;
    const test::ProcessResult installed = Run({"installed"});
    EXPECT_TRUE(Contains(installed.output, "x\\u202eevil")) << installed.output;

    // Seeing the escaped form does not rule out a raw one elsewhere in the same text, so both
    // streams of all five runs are searched again.
    for (const test::ProcessResult* r : {&table, &json, &contents, &install, &installed}) {
        EXPECT_FALSE(Contains(r->output + r->errors, rlo)) << r->output << r->errors;
        EXPECT_FALSE(Contains(r->output + r->errors, lri)) << r->output << r->errors;
    }
}

// Each program prints only its name and a three-part version. To compare the versions the names
// are cut off by length: "vr360 " is 6 characters and "vr360-server " is 13.
TEST_F(CommandLineFaultsTest, BothProgramsAnswerVersion) {
    const std::regex version(R"(\d+\.\d+\.\d+)");
    const test::ProcessResult app = test::RunProcessSeparated(test::BuildArtifact("src/vr360"), {"--version"});
    EXPECT_EQ(app.exitCode, 0);
    EXPECT_TRUE(std::regex_match(app.output, std::regex(R"(vr360 \d+\.\d+\.\d+\n)"))) << app.output << app.errors;
    const test::ProcessResult serverRun = test::RunProcessSeparated(test::ServerProcess::BinaryPath(), {"--version"});
    EXPECT_EQ(serverRun.exitCode, 0);
    EXPECT_TRUE(std::regex_match(serverRun.output, std::regex(R"(vr360-server \d+\.\d+\.\d+\n)"))) << serverRun.output;
    // One version for both.
    EXPECT_EQ(app.output.substr(6), serverRun.output.substr(13));
}

// A plain run of the window: the terminal shows no information lines, while the log file in
// the data directory and `expect log` have them all; the run before stays beside it, no more.
TEST_F(CommandLineFaultsTest, TheWindowsInformationLinesGoToItsLogFileNotTheTerminal) {
    const fs::path script = mData.Path() / "script.txt";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the program is started on it. The script's own "expect log" line checks that
    // the information line is logged even when the terminal does not show it.
    std::ofstream(script) << "expect scene Menu\nexpect log vr360: drawing offscreen\nframes 3\nquit\n";
    const fs::path log = mData.Path() / "vr360.log";
    const std::vector<std::string> args = {"--offscreen", "--fixed-step", "--script", script.string()};

    const test::ProcessResult first = Run(args, false);
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_FALSE(Contains(first.errors, "[info]")) << first.errors;
    const std::string firstLog = test::ReadAll(log);
    EXPECT_TRUE(Contains(firstLog, "[info] vr360: drawing offscreen\n")) << firstLog;

    std::vector<std::string> verboseArgs = args;
    verboseArgs.push_back("--verbose");
    const test::ProcessResult second = Run(verboseArgs, false);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_TRUE(Contains(second.errors, "[info] vr360: drawing offscreen")) << second.errors;
    // The second run has moved the first run's log aside unchanged and begun a new one.
    EXPECT_EQ(test::ReadAll(log.string() + ".1"), firstLog);

    // Only a third run can show the limit: by now there have been two earlier logs, and just one
    // may remain.
    ASSERT_EQ(Run(args, false).exitCode, 0);
    EXPECT_TRUE(fs::exists(log.string() + ".1"));
    EXPECT_FALSE(fs::exists(log.string() + ".2"));
}

}  // namespace
}  // namespace vr360
