#pragma once
// SocketServer: cpp-httplib's request handling on a listening socket and accept loop of the
// server's own, so that the parts the prebuilt library fixes can be set:
//   - the listen backlog (kListenBacklog; the library's is 5, and 50 clients connecting at once
//     then wait for SYN retransmits of a second or more),
//   - TCP_NODELAY on every connection (keep-alive replies otherwise stall on Nagle and delayed
//     ACK),
//   - file bodies sent with sendfile(2) straight from the page cache (SendFile), where the
//     library would copy them through a user buffer.
// Requests are still parsed, routed and answered by httplib (process_request), so handlers,
// ranges, HEAD, keep-alive and the logger behave exactly as with httplib's own loop.
//
// Hostile peers: the accept thread also reads every request head itself, from all connections
// at once with poll, and hands a connection to a worker only once its head is complete. A peer
// that sends its head slowly therefore holds no worker; it has HeadLimits::HeadTimeoutMs for the
// whole head (408, closed) and HeadLimits::MaxHeadBytes for its size. Connections beyond
// MaxPerAddress from one address, or MaxConnections in all, are refused at accept (503). A
// trusted proxy (SetTrustedProxies) speaks for many clients: its connections are not capped by
// its own address; once a head is read, the client named by its X-Forwarded-For is the address
// that the connection counts for, and a client past MaxPerAddress is refused (503). Before
// httplib sees a head, the worker checks it: more than MaxHeaderCount headers or a line longer
// than MaxLineBytes is 431, the HeadCheck (the application key) may refuse it, and any request
// body (this server's API only reads) is 413, all without reading a byte of the body. A peer
// that reads its reply slowly holds the worker that writes it: each write waits at most the
// write time-out, and in every HeadLimits::ReplyGraceMs of writing one reply the peer must take
// MinSendBytesPerSecond for each second, so that a reader slower than that floor is cut after
// one such window (with a log line, one a second at most) while faster ones are served to the
// end.
//
// Threads: Bind, Serve and Stop are called by the owner (Serve blocks on its own thread until
// Stop); connections are served on the library's task queue (new_task_queue). Stop may be called
// from any thread; Serve returns once no connection is being served, and the owner joins the
// thread that runs Serve before the server is destroyed. SendFile is called from a
// content provider, on the thread that serves that request.

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/TrustedProxies.h"

namespace vr360::server {

struct HeadLimits {
    long long HeadTimeoutMs = 10000;
    // Writing a reply: in each ReplyGraceMs of it, the peer must take MinSendBytesPerSecond
    // for each second, or the connection is cut (0: no floor).
    long long ReplyGraceMs = 10000;
    std::uint64_t MinSendBytesPerSecond = 16 * 1024;
    int MaxPerAddress = 64;
    int MaxConnections = 1000;
    std::size_t MaxHeadBytes = 32 * 1024;
    std::size_t MaxLineBytes = 8 * 1024;
    std::size_t MaxHeaderCount = 100;
};

// A request head as the peer sent it (target not decoded; header names in lower case).
struct RequestHead {
    std::string Method;
    std::string Target;
    std::multimap<std::string, std::string> Headers;
    const std::string* Header(const std::string& lowerName) const;
};

// A reply that ends the connection instead of the request: status and JSON body.
struct HeadRefusal {
    int Status = 400;
    std::string Body;
};

class SocketServer : public httplib::Server {
public:
    static constexpr int kListenBacklog = 1024;
    using HeadCheck = std::function<std::optional<HeadRefusal>(const RequestHead&)>;

    // Both are set before Serve.
    void SetHeadLimits(const HeadLimits& limits) { mLimits = limits; }
    void SetHeadCheck(HeadCheck check) { mHeadCheck = std::move(check); }
    void SetTrustedProxies(TrustedProxies proxies) { mProxies = std::move(proxies); }

    SocketServer();
    ~SocketServer() override;

    // Binds `address`:`port` (0: a free port) and listens. The port, or -1 with `error` set.
    int Bind(const std::string& address, int port, std::string& error);
    // Accepts and serves connections until Stop. Returns at once when not bound.
    void Serve();
    // Ends accepting, lets the replies in progress end and closes every connection.
    void Stop();
    bool IsServing() const { return mServing.load(std::memory_order_acquire); }

    // Sends `length` bytes of the open file `fd` from `offset` to the connection of the request
    // this thread is serving, and accounts them to `sink` as written (the reply's headers, which
    // httplib has already written, go out first). Sends at most kSendFileSliceBytes a call, so a
    // provider calls it again for the rest and Stop is noticed between slices. False when the
    // peer went away, stalled past the write time-out, was cut for reading too slowly, or the
    // file ended early (also when part of the slice went out); the library then closes the
    // connection.
    static constexpr std::size_t kSendFileSliceBytes = 8u << 20;
    static bool SendFile(int fd, std::size_t offset, std::size_t length, httplib::DataSink& sink);

    struct Connection;

private:
    void ServeConnection(std::unique_ptr<Connection> connection);
    // Counts a new connection from `address`; false when a cap is reached.
    bool Admit(const std::string& address);
    // Counts `connection` for `client` from now on; false (and counted as before) when `client`
    // has MaxPerAddress connections already.
    bool CountFor(Connection& connection, const std::string& client);
    void Close(std::unique_ptr<Connection> connection);
    // A served keep-alive connection goes back to the accept thread to wait for its next head.
    void GiveBack(std::unique_ptr<Connection> connection);
    std::optional<HeadRefusal> CheckHead(const std::string& head, Connection& connection);

    HeadLimits mLimits;
    HeadCheck mHeadCheck;
    TrustedProxies mProxies;
    int mWakeFd = -1;
    std::mutex mMutex;  // guards the fields below
    std::map<std::string, int> mPerAddress;
    int mOpen = 0;
    std::vector<std::unique_ptr<Connection>> mGivenBack;

    int mListenSocket = -1;
    std::atomic<bool> mServing{false};
    std::atomic<bool> mStopping{false};
};

}  // namespace vr360::server
