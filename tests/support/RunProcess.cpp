/*
 * Starts a program with fork and exec and collects what it writes through pipes until these end or
 * the time runs out. Both public forms go through Run; they differ in whether stderr shares the
 * stdout pipe or has its own. Reading goes on while the child runs, because a child that fills an
 * unread pipe would block and never finish.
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
    // An empty variable counts as unset and gives the default directory set at build time.
    return std::filesystem::path(dir && *dir ? dir : VR360_DEFAULT_BUILD_DIR) / relative;
}

namespace {

ProcessResult Run(const std::filesystem::path& program, const std::vector<std::string>& args, int timeoutSeconds,
                  bool separate) {
    ProcessResult result;
    int outFds[2];
    int errFds[2] = {-1, -1};
    // Close-on-exec drops the pipe ends at exec; the copies that dup2 makes do not carry the flag,
    // so the program keeps just its standard streams. When a pipe or the fork fails, the caller
    // sees exit code -1 and no output.
    if (pipe2(outFds, O_CLOEXEC) != 0) return result;
    if (separate && pipe2(errFds, O_CLOEXEC) != 0) {
        close(outFds[0]);
        close(outFds[1]);
        return result;
    }
    // Everything the child needs is made before the fork: a caller with other threads (a window,
    // the HTTP worker, the GL driver's) may hold the allocator's lock at that moment, and a child
    // that allocates before exec then waits on it for ever.
    std::string programText = program.string();
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    argv.push_back(programText.data());
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {outFds[0], outFds[1], errFds[0], errFds[1]})
            if (fd >= 0) close(fd);
        return result;
    }
    if (pid == 0) {
        dup2(outFds[1], STDOUT_FILENO);
        dup2(separate ? errFds[1] : outFds[1], STDERR_FILENO);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, STDIN_FILENO);
        execv(programText.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and 127 is the shell's code for a command that cannot be run.
        _exit(127);
    }
    // A pipe ends only when its last write end closes, so the parent must drop its own or the loop
    // below would see no end.
    close(outFds[1]);
    if (separate) close(errFds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    // Read both pipes until each has ended.
    pollfd fds[2] = {{outFds[0], POLLIN, 0}, {separate ? errFds[0] : -1, POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int pending = separate ? 2 : 1;
    while (pending > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.output += "\n[killed after " + std::to_string(timeoutSeconds) + " s]";
            break;
        }
        // Timeouts and interrupted calls go back to the deadline check. poll ignores a negative
        // descriptor, which is how an unused or ended pipe drops out.
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n <= 0) {
                fds[k].fd = -1;
                --pending;
                continue;
            }
            sinks[k]->append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(outFds[0]);
    if (separate) close(errFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is reported as shells do, 128 plus its number: SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return result;
}

}  // namespace

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         int timeoutSeconds) {
    return Run(program, args, timeoutSeconds, false);
}

ProcessResult RunProcessSeparated(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  int timeoutSeconds) {
    return Run(program, args, timeoutSeconds, true);
}

}  // namespace vr360::test
