/*
 * Gives backend tests two servers to talk to. ServerProcess spawns the real binary, learns its
 * port from one line on stdout, and keeps its log in a temporary file that is read afresh whenever
 * a test asks. FixedReplyServer runs an HTTP server on a thread of this process, where one handler
 * picks a scripted reply and a logger records the request afterwards. Its replies, hold state and
 * records are shared between the test and the server's threads under one mutex. Waiting is done by
 * polling with a limit, so a server that hangs fails a test instead of blocking it.
 */
#include "support/ServerProcess.h"
#include "support/RunProcess.h"

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>

// POSIX leaves this declaration to the program. Spawn passes it on, so the server inherits the
// test's environment.
extern char** environ;

namespace vr360::test {

// Port 0 makes the kernel choose a free port, and getsockname tells which one. The number is not
// reserved after the close, so another program could take it later.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // One last check, since the condition may have come true during the final sleep.
        if (std::chrono::steady_clock::now() > deadline) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string ServerProcess::BinaryPath() { return BuildArtifact("server/vr360-server").string(); }

namespace {

// Returns the process id, or -1 when the spawn fails. A negative `stdoutFd` leaves stdout as the
// test's own. The stderr file is emptied if it exists and is readable by this user only.
int Spawn(const std::vector<std::string>& args, int stdoutFd, const std::string& stderrPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = {ServerProcess::BinaryPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Polls rather than blocks, so that the limit holds. Returns -1 when there is no such child to
// wait for and -2 when it is still running at the limit; after -2 the caller still has to end and
// reap it.
int WaitExit(int pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // A server ended by SIGTERM (15) without handling it gives 143.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path StderrFile() {
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // servers within one program apart.
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           ("vr360-server-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".log");
}

}  // namespace

ServerProcess::~ServerProcess() {
    // The server is ended before its log is removed, as it may still be writing there.
    Stop();
    std::error_code ignored;
    if (!mStderrPath.empty()) std::filesystem::remove(mStderrPath, ignored);
}

bool ServerProcess::Start(const std::filesystem::path& directory, const std::vector<std::string>& extraArgs,
                          const std::string& appKey) {
    mAppKey = appKey;
    mStderrPath = StderrFile();
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        mError = "pipe failed";
        return false;
    }
    std::vector<std::string> args = {"serve", directory.string(), "--port", "0"};
    if (!appKey.empty()) {
        args.push_back("--app-key");
        args.push_back(appKey);
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    mPid = Spawn(args, pipeFds[1], mStderrPath.string());
    // With the parent's write end closed, a server that dies early ends the pipe and the loop
    // below stops at once instead of waiting out the deadline.
    close(pipeFds[1]);
    if (mPid < 0) {
        close(pipeFds[0]);
        mError = "cannot start " + BinaryPath();
        return false;
    }
    // Read the one stdout line, bounded by 60 s: a server loading a catalogue of tens of MiB
    // under the sanitizers on a loaded machine takes seconds; the bound catches one that hangs.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // Short polls bring the loop back to the deadline check even when the server prints
        // nothing.
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    // "listening on http://127.0.0.1:PORT/", or https with a certificate.
    std::string marker = "listening on http://127.0.0.1:";
    auto at = line.find(marker);
    // `marker` is reassigned inside the call so that its length fits the text that matched; the
    // port is read from just past it.
    if (at == std::string::npos) at = line.find(marker = "listening on https://127.0.0.1:");
    if (at == std::string::npos) {
        mError = "no listening line; stderr: " + StderrText();
        Stop();
        return false;
    }
    mPort = std::atoi(line.c_str() + at + marker.size());
    return mPort > 0;
}

int ServerProcess::Stop() {
    // Makes a second call harmless, and also the destructor's call after a test has already
    // stopped or killed the server.
    if (mPid <= 0) return -1;
    kill(mPid, SIGTERM);
    int code = WaitExit(mPid, std::chrono::seconds(5));
    if (code == -2) {
        kill(mPid, SIGKILL);
        code = WaitExit(mPid, std::chrono::seconds(5));
    }
    // Once reaped, the id may be reused by another process, so it must not be signalled again.
    mPid = -1;
    return code;
}

// The log file stays until the destructor, so StderrText() can still be read after the kill.
void ServerProcess::Kill() {
    if (mPid <= 0) return;
    kill(mPid, SIGKILL);
    WaitExit(mPid, std::chrono::seconds(5));
    mPid = -1;
}

std::string ServerProcess::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

std::string ServerProcess::StderrText() const { return ReadFile(mStderrPath); }

bool ServerProcess::WaitForLog(const std::string& text, std::chrono::milliseconds limit) const {
    // The whole log is searched on each try, so text written before the call counts too.
    return WaitUntil([&] { return StderrText().find(text) != std::string::npos; }, limit);
}

int ServerProcess::RunToExit(const std::vector<std::string>& args, std::string& stderrText) {
    const std::filesystem::path path = StderrFile();
    const int pid = Spawn(args, -1, path.string());
    if (pid < 0) return -1;
    int code = WaitExit(pid, std::chrono::seconds(10));
    if (code == -2) {
        kill(pid, SIGKILL);
        code = WaitExit(pid, std::chrono::seconds(5));
    }
    // Read after the process has ended, so the text is complete, and before the file is removed.
    stderrText = ReadFile(path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return code;
}

bool FixedReplyServer::Recorded::HasHeader(const std::string& name) const {
    // HTTP header names are compared without regard to case, as clients may spell them
    // differently.
    for (const auto& [key, value] : Headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return true;
    return false;
}

std::string FixedReplyServer::Recorded::Header(const std::string& name) const {
    // With a repeated header the first match is returned; an absent one gives the same empty
    // string as an empty value, and HasHeader tells them apart.
    for (const auto& [key, value] : Headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

FixedReplyServer::FixedReplyServer() : mServer(std::make_unique<httplib::Server>()) {
    // Serves every method registered below. It runs on the server's threads, so the reply is
    // copied under the lock and then used without it.
    auto answer = [this](const httplib::Request& req, httplib::Response& res) {
        Reply reply;
        {
            std::unique_lock lock(mMutex);
            ++mWaiting;
            // The reply is looked up after this wait, so a reply set while a request is held still
            // applies to it. The wait gives up the mutex, which lets the test call SetReply or
            // Release meanwhile.
            mHoldChanged.wait(lock, [&] { return !mHeld || mStopping; });
            --mWaiting;
            auto it = mReplies.find(req.target);
            reply = it != mReplies.end() ? it->second : mReply;
        }
        if (req.path == "/endless") {
            // 1 GiB in 16 KiB pieces is 65536 pieces; with a pause of 1 ms before each, the body
            // takes over a minute, long enough for a test to cancel it.
            res.set_content_provider(std::size_t{1} << 30, "application/octet-stream",
                                     [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         static const std::string kZeros(16 * 1024, '\0');
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                         if (!sink.write(kZeros.data(), kZeros.size())) {
                                             EndlessStopped = true;
                                             return false;
                                         }
                                         return true;
                                     },
                                     [this](bool) { EndlessStopped = true; });
            // The flag is set by a failed write or when the provider is released, whichever comes
            // first, so a client that leaves is noticed.
            return;
        }
        res.status = reply.Status;
        for (const auto& [name, value] : reply.Headers) res.set_header(name, value);
        if (reply.StreamBytes > 0) {
            const std::uint64_t total = reply.StreamBytes;
            auto piece = [this, total](std::size_t offset, httplib::DataSink& sink) {
                static const std::string kSpaces(64 * 1024, ' ');
                // The last piece is cut to what is left: with a Content-Length of 100000, the
                // first piece is 65536 bytes and the second 34464.
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSpaces.size(), total - offset));
                if (n == 0) {
                    sink.done();
                    return true;
                }
                if (!sink.write(kSpaces.data(), n)) return false;
                // Counted only after a successful write, so a client that hangs up early leaves
                // the total below the full size.
                StreamedBytes += n;
                return true;
            };
            if (reply.Chunked) {
                // The provider is called after this handler has returned, so its position lives on
                // the heap, shared by the copies of the callable.
                auto offset = std::make_shared<std::uint64_t>(0);
                res.set_chunked_content_provider(reply.ContentType, [piece, offset](std::size_t, httplib::DataSink& sink) {
                    const std::uint64_t before = *offset;
                    *offset += 64 * 1024;
                    return piece(static_cast<std::size_t>(before), sink);
                });
            } else {
                res.set_content_provider(static_cast<std::size_t>(total), reply.ContentType,
                                         [piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                             return piece(offset, sink);
                                         });
            }
            return;
        }
        if (!reply.Body.empty()) res.set_content(reply.Body, reply.ContentType);
    };
    mServer->Get(".*", answer);
    mServer->Post(".*", answer);
    mServer->Patch(".*", answer);
    mServer->Delete(".*", answer);
    mServer->Put(".*", answer);
    // The logger runs once the response has been written, so a client can have its answer before
    // the record exists. Tests should call WaitForRequests before they look at Requests().
    mServer->set_logger([this](const httplib::Request& req, const httplib::Response&) {
        Recorded r;
        r.Method = req.method;
        r.Target = req.target;
        for (const auto& [key, value] : req.headers) r.Headers.emplace(key, value);
        r.Body = req.body;
        std::lock_guard lock(mMutex);
        mRequests.push_back(std::move(r));
    });
    // One request per connection, so that stopping never waits on an idle keep-alive.
    mServer->set_keep_alive_max_count(1);
    // Binding here rather than on the thread makes the port known before the constructor returns.
    mPort = mServer->bind_to_any_port("127.0.0.1");
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    WaitUntil([this] { return mServer->is_running(); }, std::chrono::seconds(2));
}

FixedReplyServer::~FixedReplyServer() {
    {
        std::lock_guard lock(mMutex);
        // Set under the mutex, so that a handler between its check and its wait cannot miss the
        // notice. Held handlers have to leave first, or the join below would wait on them for
        // ever.
        mStopping = true;
    }
    mHoldChanged.notify_all();
    mServer->stop();
    if (mThread.joinable()) mThread.join();
}

void FixedReplyServer::SetReply(Reply reply) {
    std::lock_guard lock(mMutex);
    mReply = std::move(reply);
}

void FixedReplyServer::SetReplyFor(std::string target, Reply reply) {
    std::lock_guard lock(mMutex);
    // A second reply for the same target replaces the first.
    mReplies[std::move(target)] = std::move(reply);
}

void FixedReplyServer::Hold() {
    std::lock_guard lock(mMutex);
    mHeld = true;
}

void FixedReplyServer::Release() {
    {
        std::lock_guard lock(mMutex);
        mHeld = false;
    }
    // Wakes all held requests. One that has not run again before a new Hold() checks the condition
    // afresh and stays held.
    mHoldChanged.notify_all();
}

bool FixedReplyServer::WaitUntilHeld(std::size_t count, std::chrono::milliseconds limit) const {
    return WaitUntil(
        [&] {
            std::lock_guard lock(mMutex);
            // `mWaiting` still counts released requests that have not woken yet, so the hold
            // itself is checked as well.
            return mHeld && mWaiting >= count;
        },
        limit);
}

std::string FixedReplyServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

std::vector<FixedReplyServer::Recorded> FixedReplyServer::Requests() const {
    std::lock_guard lock(mMutex);
    // Returns a copy made under the lock, since the server may add records while the test reads
    // them.
    return mRequests;
}

std::size_t FixedReplyServer::RequestCount() const {
    std::lock_guard lock(mMutex);
    return mRequests.size();
}

bool FixedReplyServer::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    // The count runs from the server's start, not from this call, so a test that waits for one
    // more request must add those already seen.
    return WaitUntil([&] { return RequestCount() >= count; }, limit);
}

}  // namespace vr360::test
