/*
 * Runs a real nginx as a child process for a test, on a configuration, prefix directory and port
 * that the caller chooses. Start forks and executes the binary, then polls until the port accepts
 * a connection, the child ends or ten seconds pass; on failure it leaves the reason in mError.
 * Stop asks for a graceful end and kills only after a wait. The two share mPid, which is positive
 * only while there is a child still to be reaped.
 */
#include "NginxProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace vr360::test {
namespace {

// A file that cannot be opened reads as an empty string, so error messages can append logs that
// may not exist yet.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Probes the port on the loopback address with a connection that is closed at once. Without a
// socket the connect fails too, and the answer is false.
bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

}  // namespace

std::string NginxProcess::BinaryPath() {
    if (::access("/usr/sbin/nginx", X_OK) == 0) return "/usr/sbin/nginx";
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        std::size_t start = 0;
        // With "<=" the last entry is handled like the others: for "/a:/b" start goes 0, 3, 6, and
        // 6 is past the size of 5, which ends the loop.
        while (start <= list.size()) {
            std::size_t colon = list.find(':', start);
            if (colon == std::string::npos) colon = list.size();
            const std::string candidate = list.substr(start, colon - start) + "/nginx";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            start = colon + 1;
        }
    }
    return "";
}

NginxProcess::~NginxProcess() { Stop(); }

bool NginxProcess::Start(const std::filesystem::path& config, const std::filesystem::path& prefix, int port) {
    const std::string binary = BinaryPath();
    if (binary.empty()) {
        mError = "no nginx binary (/usr/sbin/nginx or nginx on PATH)";
        return false;
    }
    mPrefix = prefix;
    // The directory must exist before the fork, as the child opens stderr.log in it.
    std::filesystem::create_directories(prefix);
    // As root, nginx's workers would drop to "nobody", which cannot read the test's private
    // temporary directories; as any other user they stay that user.
    const std::string globals = ::geteuid() == 0 ? "daemon off; user root;" : "daemon off;";
    const std::string errorLog = (prefix / "error.log").string();
    // "daemon off" keeps nginx our direct child, so that its pid can be waited for and signalled.
    // The -e option sends even the messages from before the configuration is read to errorLog.
    std::vector<std::string> args = {binary, "-p", prefix.string(), "-c", config.string(), "-e", errorLog, "-g", globals};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open((prefix / "stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // execv needs writable pointers ended by a null. If it fails, the child leaves with 127
        // through _exit, without running the test program's exit handlers, and the parent's loop
        // reports it.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        mError = "cannot fork";
        return false;
    }
    mPid = pid;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // Asked before the port, so a bad configuration is reported at once instead of after 10 s.
        // The child is reaped here, and mPid is cleared so that Stop cannot signal a pid that may
        // be reused.
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            mError = "nginx ended at start: " + ReadFile(prefix / "stderr.log") + ReadFile(errorLog);
            return false;
        }
        if (Accepts(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    mError = "nginx did not listen within 10 s: " + ReadFile(errorLog);
    Stop();
    return false;
}

void NginxProcess::Stop() {
    if (mPid <= 0) return;
    ::kill(mPid, SIGQUIT);  // graceful: the workers finish and exit with the master
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(mPid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the loop has already reaped the child, this call returns -1, not 0, and the kill is
    // skipped. Only a child still running after 5 s is killed and then waited for.
    if (::waitpid(mPid, &status, WNOHANG) == 0) {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, &status, 0);
    }
    mPid = -1;
}

// The configuration must write its log to access.log in the prefix. Still readable after Stop,
// which keeps mPrefix.
std::string NginxProcess::AccessLog() const { return ReadFile(mPrefix / "access.log"); }

}  // namespace vr360::test
