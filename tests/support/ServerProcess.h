#pragma once
// Test helpers for the backend: a temp directory, the real vr360-server binary run on loopback,
// and FixedReplyServer, an in-process loopback server that answers fixed replies (and records
// what it was sent) for the replies vr360-server never gives.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace httplib {
class Server;
}

namespace vr360::test {

// The temporary directory of the server tests (see TempDir.h).
using ScratchDir = TempDir;

// A port on 127.0.0.1 that nothing listens on (bound once, then closed).
int ClosedPort();

// Waits (bounded) until pred() holds; returns pred().
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10));

// The vr360-server binary, run as "serve DIR --port 0 --app-key KEY ARGS...". Its stdout gives
// the port; its stderr (the log) goes to a file that StderrText() reads.
class ServerProcess {
public:
    static constexpr const char* kDefaultAppKey = "TestKey0123456789abcdefghijklmno";

    // $VR360_BUILD_DIR/server/vr360-server.
    static std::string BinaryPath();

    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server and waits (up to 10 s) for its "listening on" line. On failure returns
    // false with the reason (and the server's stderr) in Error().
    bool Start(const std::filesystem::path& directory, const std::vector<std::string>& extraArgs = {},
               const std::string& appKey = kDefaultAppKey);
    // SIGTERM, then waits; SIGKILL after 5 s. Returns the exit status (or -1).
    int Stop();
    // SIGKILL, as a crash or an operator's kill -9 would end it, then waits.
    void Kill();

    int Port() const { return mPort; }
    // "http://127.0.0.1:PORT/".
    std::string BaseUrl() const;
    const std::string& AppKey() const { return mAppKey; }
    const std::string& Error() const { return mError; }
    std::string StderrText() const;
    // Waits (bounded) until the server's log contains `text`.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    // Runs the binary with `args` to its end (at most 10 s) and returns its exit code; stderr
    // goes to `stderrText`.
    static int RunToExit(const std::vector<std::string>& args, std::string& stderrText);

private:
    int mPid = -1;
    int mPort = 0;
    std::string mAppKey;
    std::string mError;
    std::filesystem::path mStderrPath;
};

// A loopback server that answers every request with the reply of Reply() and records each
// request after its reply has been sent.
class FixedReplyServer {
public:
    struct Reply {
        int Status = 200;
        std::string Body;
        std::string ContentType = "application/json";
        std::vector<std::pair<std::string, std::string>> Headers;  // e.g. {"Location", URL}
        // When not 0: the body is this many spaces, streamed in pieces and never held (with a
        // Content-Length, or chunked without one).
        std::uint64_t StreamBytes = 0;
        bool Chunked = false;
    };
    struct Recorded {
        std::string Method;
        std::string Target;   // path and query as sent
        std::multimap<std::string, std::string> Headers;
        std::string Body;
        bool HasHeader(const std::string& name) const;
        std::string Header(const std::string& name) const;
    };

    FixedReplyServer();
    ~FixedReplyServer();

    void SetReply(Reply reply);
    void SetReply(int status, std::string body) {
        Reply reply;
        reply.Status = status;
        reply.Body = std::move(body);
        SetReply(std::move(reply));
    }
    // The reply for one request target (path and query), before the common one.
    void SetReplyFor(std::string target, Reply reply);
    // While held, replies wait until Release() (or the server stops).
    void Hold();
    void Release();
    // Waits (bounded) until `count` requests are waiting in Hold().
    bool WaitUntilHeld(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // GET /endless streams zeros slowly with a Content-Length of 1 GB (never completes).
    int Port() const { return mPort; }
    std::string BaseUrl() const;

    std::vector<Recorded> Requests() const;
    std::size_t RequestCount() const;
    // Waits (bounded) until `count` requests have been answered.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    std::atomic<bool> EndlessStopped{false};
    // Bytes of StreamBytes bodies handed to the connection so far.
    std::atomic<std::uint64_t> StreamedBytes{0};

private:
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    int mPort = 0;
    mutable std::mutex mMutex;
    std::condition_variable mHoldChanged;
    bool mHeld = false;
    bool mStopping = false;
    std::size_t mWaiting = 0;
    Reply mReply;
    std::map<std::string, Reply> mReplies;
    std::vector<Recorded> mRequests;
};

}  // namespace vr360::test
