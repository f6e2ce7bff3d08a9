// The log's file and terminal: every line goes whole into the file, the terminal can be kept to
// warnings and errors, and the files never grow past their cap (this run's and the one before).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Log.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LogFileTest : public ::testing::Test {
protected:
    // Log is used through static calls, so its file, terminal level and escaping would carry over
    // into the next test. They are put back here, which also happens when an ASSERT ends a test
    // early, and before mDir is destroyed.
    void TearDown() override {
        Log::CloseFile();
        Log::SetTerminalLevel(LogLevel::Info);
        Log::SetTerminalEscaping(false);
    }
    test::TempDir mDir;
};

TEST_F(LogFileTest, KeepsEveryLineWholeAndTheRunBeforeBesideIt) {
    const fs::path file = mDir.Path() / "vr360.log";
    ASSERT_TRUE(Log::OpenFile(file));
    Log::SetTerminalLevel(LogLevel::Warning);
    Log::Info("first run: a card text\nover two lines");
    Log::Warning("first run: a warning");
    Log::CloseFile();
    EXPECT_EQ(Read(file), "[info] first run: a card text\nover two lines\n[warning] first run: a warning\n");

    ASSERT_TRUE(Log::OpenFile(file));
    Log::Error("second run");
    // Opening again without CloseFile must also end the second run: its line moves to ".1",
    // replacing the first run's, and no ".2" appears.
    ASSERT_TRUE(Log::OpenFile(file));
    Log::Info("third run");
    Log::CloseFile();
    EXPECT_EQ(Read(file), "[info] third run\n");
    EXPECT_EQ(Read(file.string() + ".1"), "[error] second run\n");
    EXPECT_FALSE(fs::exists(file.string() + ".2"));
    // The mask leaves only the permission bits, which must be read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LogFileTest, ALongRunRollsOverAtTheCap) {
    const fs::path file = mDir.Path() / "vr360.log";
    constexpr std::uint64_t kCap = 4096;
    ASSERT_TRUE(Log::OpenFile(file, kCap));
    // TearDown does not restore the echo, so it is turned on again by hand after the loop.
    Log::SetEcho(false);
    const std::string line(100, 'x');
    for (int i = 0; i < 1000; ++i) Log::Info(line + std::to_string(i));
    Log::SetEcho(true);
    Log::CloseFile();
    // The newest lines are there; nothing takes much more than the cap.
    EXPECT_NE(Read(file).find(line + "999\n"), std::string::npos);
    // A line here is at most 111 bytes ("[info] ", 100 x's, three digits, a newline), so 200
    // leaves room for the one that crosses the cap. The older file must have reached the cap,
    // which shows that the roll does not come early.
    EXPECT_LE(fs::file_size(file), kCap + 200);
    EXPECT_LE(fs::file_size(file.string() + ".1"), kCap + 200);
    EXPECT_GE(fs::file_size(file.string() + ".1"), kCap);
}

// What stderr shows while `write` runs.
template <typename Write>
std::string Terminal(Write write) {
    // The first flush keeps text buffered earlier out of the capture, and the one after write()
    // gets its text in before the real stderr returns. Swapping the descriptor itself catches
    // writes made through stdio and straight to it alike.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    std::FILE* capture = std::tmpfile();
    dup2(fileno(capture), STDERR_FILENO);
    write();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The duplicated descriptor shares its file position with capture, which therefore stands at
    // the end of what was written.
    std::rewind(capture);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, capture)) text.append(buffer, n);
    std::fclose(capture);
    return text;
}

TEST_F(LogFileTest, TheTerminalShowsWarningsAndErrorsEscapedTheFileEveryLineAsWritten) {
    const fs::path file = mDir.Path() / "vr360.log";
    ASSERT_TRUE(Log::OpenFile(file));
    Log::SetTerminalLevel(LogLevel::Warning);
    Log::SetTerminalEscaping(true);
    // Without this, the Contains check below could be met by a line from an earlier test.
    Log::ClearHistory();
    const std::string shown = Terminal([] {
        Log::Info("Description a card text");
        Log::Warning("title evil\xe2\x80\xaetxt.exe");
        Log::Error("two\nlines \\ and a backslash");
        Log::Error("already escaped: a\\x0ab");
    });
    // The lone backslash is doubled, but the one that begins \x0a in the last line stays single,
    // so text escaped before it was logged is not escaped twice.
    EXPECT_EQ(shown,
              "[warning] title evil\\u202etxt.exe\n"
              "[error] two\\x0alines \\\\ and a backslash\n"
              "[error] already escaped: a\\x0ab\n");
    Log::CloseFile();
    EXPECT_EQ(Read(file),
              "[info] Description a card text\n[warning] title evil\xe2\x80\xaetxt.exe\n"
              "[error] two\nlines \\ and a backslash\n[error] already escaped: a\\x0ab\n");
    EXPECT_TRUE(Log::Contains("Description a card text"));

    Log::SetTerminalLevel(LogLevel::Info);
    EXPECT_EQ(Terminal([] { Log::Info("now shown"); }), "[info] now shown\n");
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedIsGivenUpAndLoggingGoesOn) {
    // The parent directory does not exist, and OpenFile must report failure instead of creating
    // it.
    EXPECT_FALSE(Log::OpenFile(mDir.Path() / "no such directory" / "vr360.log"));
    Log::ClearHistory();
    Log::Info("still logged");
    EXPECT_TRUE(Log::Contains("still logged"));
}

}  // namespace
}  // namespace vr360
