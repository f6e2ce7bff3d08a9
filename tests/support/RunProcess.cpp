/*
 * Runs a child process with its output captured through one pipe. The parent reads until the pipe
 * ends or the deadline passes, and only then collects the exit status, so a child with much output
 * does not block on a full pipe.
 */
#include "support/RunProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace vr360::test {

std::filesystem::path BuildArtifact(const std::string& relative) {
    const char* dir = std::getenv("VR360_BUILD_DIR");
    // An empty variable counts as unset.
    return std::filesystem::path(dir && *dir ? dir : VR360_DEFAULT_BUILD_DIR) / relative;
}

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         int timeoutSeconds) {
    ProcessResult result;
    int pipeFds[2];
    // O_CLOEXEC closes both original ends when the program starts; the copies that dup2 makes lack
    // the flag and stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return result;
    }
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, STDIN_FILENO);
        std::vector<char*> argv;
        std::string programText = program.string();
        argv.push_back(programText.data());
        // execv takes pointers to mutable text, so the arguments are copied.
        std::vector<std::string> copies = args;
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(programText.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(127);
    }
    // With this write end still open, the read below would not see the end of the output.
    close(pipeFds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.output += "\n[killed after " + std::to_string(timeoutSeconds) + " s]";
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus its number, as in a shell: the SIGKILL of a timeout gives
    // 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return result;
}

}  // namespace vr360::test
