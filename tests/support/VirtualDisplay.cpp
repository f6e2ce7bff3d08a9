/*
 * Runs Xvfb as a child process and learns its display number over a pipe. The constructor forks,
 * then reads until a newline, the pipe's end or a deadline, and leaves either mDisplay or mError
 * filled. The destructor ends the child and reaps it. EnvGuard works apart from that: it copies
 * the variables when made and writes them back when it goes.
 */
#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace vr360::test {

VirtualDisplay::VirtualDisplay() {
    const std::filesystem::path program = "/usr/bin/Xvfb";
    if (!std::filesystem::exists(program)) {
        mError = "Xvfb is not installed (scripts/install-deps.sh installs the xvfb package)";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        mError = "no pipe for Xvfb";
        return;
    }
    // -displayfd: Xvfb takes a free display number and writes it to the pipe once it accepts
    // connections. The texts are made before the fork: the child of a process with threads must
    // not allocate before exec.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    mPid = fork();
    if (mPid == 0) {
        // The write end stays open across exec, because Xvfb writes the number to it.
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        // Reached when exec fails; _exit skips the parent's exit handlers and buffered output that
        // the child has copies of.
        _exit(127);
    }
    // With this copy open, a child that died would never show as the pipe's end, and the loop
    // below would wait out the 30 s.
    close(fds[1]);
    if (mPid < 0) {
        close(fds[0]);
        mError = "cannot start Xvfb";
        return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        // The number may come in parts: "9" and then "9\n" give ":99".
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        mError = "Xvfb did not start (no display number within 30 s)";
        return;
    }
    mDisplay = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() {
    // kill with -1 would signal every process the user may signal.
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    int status = 0;
    waitpid(mPid, &status, 0);
}

EnvGuard::EnvGuard(std::vector<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // An unset variable is kept apart from an empty one. The name is stored as a pointer, so
        // it must outlive the guard.
        mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
}

EnvGuard::~EnvGuard() {
    for (const auto& [name, value] : mSaved) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
}

}  // namespace vr360::test
