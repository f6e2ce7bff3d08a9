// SIGTERM and SIGINT end the real app within a second whatever it is doing: here its frame is
// stuck writing a screenshot into a FIFO that nobody reads (the open waits for a reader for
// ever, and a signal does not cut it short), as a frame stuck in a long step would be: the
// signal ends the process by its default action, with a line that says why.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/Settings.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

extern char** environ;

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls `done` every 20 ms for up to `seconds`.
template <class Done>
bool WaitFor(Done done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

TEST(QuitSignals, EndTheAppWhileItsFrameIsStuck) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        test::TempDir data;
        const fs::path fifo = data.Path() / "shot.png";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const fs::path script = data.Path() / "script.txt";
        std::ofstream(script) << "frames 3\nscreenshot " << fifo.string() << "\nquit\n";
        const fs::path output = data.Path() / "output.txt";
        const std::string program = test::BuildArtifact("src/vr360").string();
        std::vector<std::string> args = {program,       "--data-dir", data.Path().string(), "--offscreen", "--fixed-step",
                                         "--script", script.string()};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);

        // The main thread waits in the FIFO's open for a reader that never comes.
        const fs::path wchan = "/proc/" + std::to_string(pid) + "/wchan";
        const bool stuck = WaitFor([&] { return ReadWhole(wchan) == "wait_for_partner"; }, 120.0);
        if (!stuck) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "the frame never reached the screenshot: " << ReadWhole(output);
        }
        ASSERT_EQ(::kill(pid, signal), 0);
        int status = 0;
        const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20.0);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ASSERT_TRUE(ended) << "the signal was not answered";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_NE(ReadWhole(output).find("vr360: ended by signal " + std::to_string(signal)), std::string::npos)
            << ReadWhole(output);
    }
}

}  // namespace
}  // namespace vr360
