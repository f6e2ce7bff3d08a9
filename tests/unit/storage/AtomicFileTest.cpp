/*
 * Runs AtomicFile on real temporary directories: whole-file replacement, file modes, failures,
 * rival writers and the sweep of leftover temporaries. Write returns a std::error_code, so
 * ASSERT_FALSE around it means that the write succeeded. Leftovers are made by hand under names a
 * write could have used, and a flock held by the test stands for a writer still at work. Comparing
 * the directory's listing shows that no temporary file stays behind.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/storage/AtomicFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using test::ReadAll;

// Directory iteration has no fixed order, so the names are sorted to let two listings be compared
// with ==.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, WritesAndReplacesWholeFilesLeavingNothingElse) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "thumb.png";
    // Zero bytes, 255 and a newline show that the content is handled as binary and not as text.
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0, 255, '\n'};
    ASSERT_FALSE(AtomicFile::Write(file, bytes));
    // The length 6 is needed: built from the literal alone, the string would stop at the leading
    // zero byte and be empty.
    EXPECT_EQ(ReadAll(file), std::string("\0\1\2\0\xff\n", 6));
    ASSERT_FALSE(AtomicFile::Write(file, std::string_view("shorter")));
    EXPECT_EQ(ReadAll(file), "shorter");
    // An empty write must still replace the file, taking it from seven bytes to none, and not
    // count as nothing to do.
    ASSERT_FALSE(AtomicFile::Write(file, std::string_view()));
    EXPECT_EQ(ReadAll(file), "");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"thumb.png"});
}

// The written file has the mode it is asked for less the umask, as a plain open would give it:
// files others serve are readable by them, private ones stay private (also while being written).
TEST(AtomicFile, TheFileGetsItsAskedModeLessTheUmask) {
    struct Case {
        mode_t umask;
        std::optional<mode_t> asked;  // none: the default
        mode_t mode;
    };
    // Each expected mode is the asked one with the umask's bits cleared: 0644 under umask 077
    // gives 0600. With no mode asked, the results fit a default of 0666, as 022 gives 0644 and 002
    // gives 0664.
    const Case cases[] = {
        {022, std::nullopt, 0644}, {022, 0600, 0600}, {002, std::nullopt, 0664},
        {077, std::nullopt, 0600}, {077, 0644, 0600}, {0, 0640, 0640},
    };
    test::TempDir dir;
    // The umask belongs to the whole process, so the value found here is put back after the loop.
    const mode_t saved = ::umask(022);
    for (const auto& c : cases) {
        ::umask(c.umask);
        const fs::path file = dir.Path() / "served.zip";
        // The previous case leaves its file here, and round 0 needs the target to be absent.
        fs::remove(file);
        // Once as a new file, once over an old file of another mode.
        for (int round = 0; round < 2; ++round) {
            // Round 0 creates the file, and the chmod to 0755 that ends it gives round 1 an old
            // file whose mode no case expects. A mode taken over from the replaced file would
            // therefore fail the check.
            const auto error = c.asked ? AtomicFile::Write(file, std::string_view("bytes"), *c.asked)
                                       : AtomicFile::Write(file, std::string_view("bytes"));
            ASSERT_FALSE(error) << error.message();
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            // The mask drops the file type bits of st_mode and keeps the permission bits with
            // setuid, setgid and sticky.
            EXPECT_EQ(info.st_mode & 07777, c.mode) << "umask " << std::oct << c.umask << ", round " << round;
            ::chmod(file.c_str(), 0755);
        }
    }
    ::umask(saved);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"served.zip"});
}

// One way for a write to fail. The prepare step runs in a fresh directory and may put files there
// first; the listing taken after it is what the failed write has to leave unchanged.
struct FailureCase {
    const char* label;
    std::function<fs::path(const test::TempDir&)> prepare;  // returns the target
    bool oldFileStays;                                      // a previous "old" content survives
    rlim_t sizeLimit;                                       // 0: none
};

TEST(AtomicFile, FailuresAreValuesWithALogLineAndLeaveTheOldFile) {
    const FailureCase cases[] = {
        {"directory missing", [](const test::TempDir& d) { return d.Path() / "missing" / "f"; }, false, 0},
        {"parent is a file",
         [](const test::TempDir& d) {
             d.Write("plain", "x");
             return d.Path() / "plain" / "f";
         },
         false, 0},
        {"target is a directory",
         [](const test::TempDir& d) {
             // A file cannot be renamed over a directory, so this write fails even though the
             // parent directory is writable.
             fs::create_directories(d.Path() / "f" / "inside");
             return d.Path() / "f";
         },
         false, 0},
        {"disk full while writing",
         [](const test::TempDir& d) {
             d.Write("f", "old");
             return d.Path() / "f";
         },
         true, 4096},
        {"no file name", [](const test::TempDir& d) { return d.Path() / ""; }, false, 0},
    };
    // At 64 KiB this is sixteen times the 4096-byte limit of the disk full case, so that write
    // cannot finish.
    const std::string big(64 * 1024, 'n');
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const fs::path target = c.prepare(dir);
        // Taken after the prepare step, so the files that step made count as already there.
        const std::vector<std::string> before = Listing(dir.Path());
        // Without this, the log line of an earlier case could satisfy the check below.
        Log::ClearHistory();
        std::error_code ec;
        {
            // The limit object lives only in this block, so it is gone before the checks run. The
            // optional stays empty for cases whose limit is 0.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            ec = AtomicFile::Write(target, std::string_view(big));
        }
        EXPECT_TRUE(ec);
        EXPECT_TRUE(Log::Contains("AtomicFile: cannot")) << c.label;
        EXPECT_EQ(Listing(dir.Path()), before);  // no temporary file left behind
        if (c.oldFileStays) {
            EXPECT_EQ(ReadAll(target), "old");
        }
    }
}

// Six threads write the same target five times each. Whichever rename comes last decides the
// content, so the test accepts any one of the six texts but no blend of them.
TEST(AtomicFile, WritersOfTheSameFileAtOnceEachWriteWholeFiles) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "cache.bin";
    std::vector<std::string> contents;
    // Each text is 256 KiB of a single letter, 'a' to 'f', so a file mixed from two writers equals
    // none of them.
    for (char c = 'a'; c < 'a' + 6; ++c) contents.push_back(std::string(256 * 1024, c));
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (const std::string& content : contents) {
        // The thread keeps a reference to the vector's element, which stays valid because the
        // vector is complete before the first thread starts and outlives the joins.
        writers.emplace_back([&file, &content, &failures] {
            for (int i = 0; i < 5; ++i) {
                // A set error code converts to true, so this counts failures. The check itself
                // waits until the threads are joined.
                if (AtomicFile::Write(file, std::string_view(content))) ++failures;
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failures, 0);
    const std::string result = ReadAll(file);
    EXPECT_NE(std::find(contents.begin(), contents.end(), result), contents.end()) << "a mix of writers";
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"cache.bin"});
}

// What killed writes leave is swept; names of another pattern, other files' temporaries, links
// and directories stay, and so does a temporary file that a running writer holds.
TEST(AtomicFile, TheSweepRemovesOnlyTemporariesNobodyHolds) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "settings.json";
    dir.Write("settings.json", "{}");
    // A temporary's name is the target's name, then ".tmp-" and exactly six letters or digits.
    const std::vector<std::string> swept = {"settings.json.tmp-aB3xY9", "settings.json.tmp-000000"};
    const std::vector<std::string> kept = {
        "settings.json.tmp-aB3xY",    // too short
        "settings.json.tmp-aB3xY9Z",  // too long
        "settings.json.tmp-aB3.Y9",   // not mkostemp's letters
        "settings.json.tmp-",
        "settings.json.corrupt",
        "other.json.tmp-aB3xY9",      // another file's
        "xsettings.json.tmp-aB3xY9",
    };
    for (const std::string& name : swept) dir.Write(name, "half a save");
    for (const std::string& name : kept) dir.Write(name, "not ours");
    // The directory and the link both have well-formed temporary names, so only their file type
    // can keep them from being swept.
    fs::create_directory(dir.Path() / "settings.json.tmp-Dir000");
    fs::create_symlink(dir.Path() / "other.json.tmp-aB3xY9", dir.Path() / "settings.json.tmp-Link00");
    // A writer's file: its lock is held on another open file, as by a save in another process.
    dir.Write("settings.json.tmp-Held00", "being written");
    // A flock belongs to the open file description and not to the process. The lock taken here
    // therefore conflicts with one tried through a separate open, even by the sweep in this same
    // process.
    const int held = ::open((dir.Path() / "settings.json.tmp-Held00").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    // The result counts removed files only: two here, with the held file, the directory and the
    // link left out.
    EXPECT_EQ(AtomicFile::SweepTemporaries(file), static_cast<int>(swept.size()));
    for (const std::string& name : swept) EXPECT_FALSE(fs::exists(dir.Path() / name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(ReadAll(dir.Path() / name), "not ours") << name;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "settings.json.tmp-Dir000"));
    // This looks at the link itself; following it would report on the other file's temporary
    // instead.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "settings.json.tmp-Link00"));
    EXPECT_EQ(ReadAll(dir.Path() / "settings.json.tmp-Held00"), "being written");
    EXPECT_EQ(ReadAll(file), "{}");

    // Once its writer is gone (a kill closes every file), it is a leftover like the others.
    ::close(held);
    // Closing the only descriptor releases the lock. The count is 1 because the first sweep
    // already took the other two.
    EXPECT_EQ(AtomicFile::SweepTemporaries(file), 1);
    EXPECT_FALSE(fs::exists(dir.Path() / "settings.json.tmp-Held00"));
}

// A cache directory's sweep takes the temporaries of every file in it, by the same rules.
TEST(AtomicFile, SweepingADirectoryTakesEveryFilesLeftoversButNoOtherFiles) {
    test::TempDir dir;
    const std::vector<std::string> swept = {"a-thumb.jpg.tmp-aB3xY9", "b.png.tmp-000000", "x.tmp-zzzzzz"};
    // The name ".tmp-aB3xY9" has a valid suffix but no file name in front of it, so it is nobody's
    // temporary and stays.
    const std::vector<std::string> kept = {"a-thumb.jpg", "a-thumb.jpg.tmp-aB3xY", "b.png.tmp-aB3.Y9", ".tmp-aB3xY9",
                                           "c.tmp-", "notes.txt"};
    for (const std::string& name : swept) dir.Write(name, "half a write");
    for (const std::string& name : kept) dir.Write(name, "not ours");
    dir.Write("d.jpg.tmp-Held00", "being written");
    const int held = ::open((dir.Path() / "d.jpg.tmp-Held00").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(AtomicFile::SweepTemporariesIn(dir.Path()), static_cast<int>(swept.size()));
    for (const std::string& name : swept) EXPECT_FALSE(fs::exists(dir.Path() / name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(ReadAll(dir.Path() / name), "not ours") << name;
    EXPECT_EQ(ReadAll(dir.Path() / "d.jpg.tmp-Held00"), "being written");
    ::close(held);
    // A directory that does not exist counts as nothing to sweep and gives 0.
    EXPECT_EQ(AtomicFile::SweepTemporariesIn(dir.Path() / "missing"), 0);
}

// Sweeps running all the while never take a writer's file: every write succeeds whole.
TEST(AtomicFile, SweepsDuringWritesNeverBreakAWrite) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "settings.json";
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        // The index w is captured by value because the loop changes it while the threads run; the
        // rest is shared by reference and outlives them.
        threads.emplace_back([&, w] {
            const std::string content(4096, static_cast<char>('a' + w));
            for (int i = 0; i < 150; ++i)
                if (AtomicFile::Write(file, std::string_view(content))) ++failures;
        });
    }
    std::thread sweeper([&] {
        while (!done.load()) AtomicFile::SweepTemporaries(file);
    });
    for (std::thread& t : threads) t.join();
    // The flag is set only after the writers are joined, so the sweeper keeps going through all
    // 300 writes. It is joined in turn before the directory is listed.
    done.store(true);
    sweeper.join();
    EXPECT_EQ(failures, 0);
    const std::string result = ReadAll(file);
    // Either writer may finish last, but the file must be 4096 bytes of one letter.
    EXPECT_TRUE(result == std::string(4096, 'a') || result == std::string(4096, 'b'));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace vr360
