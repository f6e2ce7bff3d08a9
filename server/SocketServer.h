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
// Connections: one poll loop (epoll, the thread that runs Serve) owns every connection that is
// not being answered: it accepts, reads request heads from all connections at once, writes
// replies whenever a socket has room, and keeps idle keep-alive connections. A connection goes
// to a worker (SetWorkerCount threads) only once its head is complete; the worker builds the
// reply into the connection's ReplyOutput (head and small bodies as bytes, file bodies as
// ranges of the open file), writes what the socket takes at once and hands the connection
// back. A peer that sends slowly, reads slowly or not at all therefore costs a socket, never a
// thread. The queue of complete heads waiting for a worker holds at most kMaxQueuedRequests
// (more get 503), within the cap on connections.
//
// Hostile peers: a head has HeadLimits::HeadTimeoutMs in all (408, closed) and
// HeadLimits::MaxHeadBytes (431). Connections beyond MaxPerAddress from one address, or
// MaxConnections in all, are refused at accept (503); at the total cap, the connection idle the
// longest (waiting for its next request, or new and silent) is closed to make room first, so
// idle connections cannot keep new clients out. A trusted proxy (SetTrustedProxies) speaks for
// many clients: its connections are not capped by its own address; once a head is read, the
// client named by its X-Forwarded-For is the address that the connection counts for, and a
// client past MaxPerAddress is refused (503). Before httplib sees a head, the worker checks it:
// more than MaxHeaderCount headers or a line longer than MaxLineBytes is 431, a bad request
// line, a bad Host or more than one Host is 400, the HeadCheck (the application key) may refuse
// it, and any request body (this server's API only reads) is 413, all without reading a byte of
// the body. The next request starts after the head's empty line, whatever httplib made of it.
//
// Writing: a reply is written for as long as its reader takes bytes. A reader that takes
// nothing (acknowledges no byte) for the write time-out is cut; and in every
// HeadLimits::ReplyGraceMs of writing one reply the peer must take MinSendBytesPerSecond for
// each second, or it is cut (one log line a second at most). A cut connection is reset, and its
// reply is logged as cut with the bytes that went out.
//
// TLS: with SetTls every connection speaks HTTPS (TlsTransport), on the same loop and workers.
//
// Log lines: the owner's logger (httplib's set_logger) calls LogWhenWritten, and the line is
// written once the reply has gone out or has been cut, with its time until then.
//
// Threads: Bind, Serve and Stop are called by the owner (Serve blocks on its own thread until
// Stop); requests are answered on the worker threads. Stop may be called from any thread; Serve
// returns once no worker is answering, and the owner joins the thread that runs Serve before
// the server is destroyed. SendFile and LogWhenWritten are called on the thread that answers
// that request (from a content provider, from the logger).

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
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

class TlsContext;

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
    // The send buffer of each connection (SO_SNDBUF; 0: the system's, which grows on its own).
    int SendBufferBytes = 0;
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
    static constexpr std::size_t kMaxQueuedRequests = 512;
    using HeadCheck = std::function<std::optional<HeadRefusal>(const RequestHead&)>;

    // All are set before Serve.
    void SetHeadLimits(const HeadLimits& limits) { mLimits = limits; }
    void SetHeadCheck(HeadCheck check) { mHeadCheck = std::move(check); }
    void SetTrustedProxies(TrustedProxies proxies) { mProxies = std::move(proxies); }
    // The threads that answer requests (0: one a core less one, at least 8).
    void SetWorkerCount(int count) { mWorkerCount = count; }
    // Serves HTTPS with this certificate and key (none: plain HTTP).
    void SetTls(std::shared_ptr<TlsContext> context) { mTls = std::move(context); }

    SocketServer();
    ~SocketServer() override;

    // Binds `address`:`port` (0: a free port) and listens. The port, or -1 with `error` set.
    int Bind(const std::string& address, int port, std::string& error);
    // Accepts and serves connections until Stop. Returns at once when not bound.
    void Serve();
    // Ends accepting, lets the requests being answered end and closes every connection.
    void Stop();
    bool IsServing() const { return mServing.load(std::memory_order_acquire); }

    // Queues `length` bytes of the open file from `offset` as the body of the reply this thread
    // is answering, and accounts them to `sink` as written (httplib's headers go out first).
    // Takes at most kSendFileSliceBytes a call, so a provider calls it again for the rest. The
    // bytes are sent later, as the reader takes them; the file stays open until then (the int
    // form keeps a duplicate of `fd`). False when no reply is being answered on this thread.
    static constexpr std::size_t kSendFileSliceBytes = 8u << 20;
    static bool SendFile(int fd, std::size_t offset, std::size_t length, httplib::DataSink& sink);
    static bool SendFile(const std::shared_ptr<const int>& file, std::size_t offset, std::size_t length,
                         httplib::DataSink& sink);
    // The log line of the reply being answered on this thread: written as
    // "LINE BYTES bytes MS ms" once its last byte went out, or "LINE cut after SENT of BYTES
    // bytes MS ms (WHY)"; `bodyBytes` is the body's size, `start` when the request began.
    static void LogWhenWritten(std::string line, std::int64_t bodyBytes, std::chrono::steady_clock::time_point start);
    // True when the request this thread answers came over TLS.
    static bool RequestIsSecure();

    struct Connection;

private:
    class Loop;
    // Answers the complete heads in `connection`'s buffer (pipelined ones too, while the
    // replies before them went out at once); on a worker thread.
    void Answer(Connection& connection);
    std::optional<HeadRefusal> CheckHead(const std::string& head, Connection& connection);
    // Counts a new connection from `address`: 0 admitted, 1 its address is at its cap, 2 the
    // total is.
    int Admit(const std::string& address);
    // Counts `connection` for `client` from now on; false (and counted as before) when `client`
    // has MaxPerAddress connections already.
    bool CountFor(Connection& connection, const std::string& client);
    void Uncount(const Connection& connection);
    void WorkerMain();

    HeadLimits mLimits;
    HeadCheck mHeadCheck;
    TrustedProxies mProxies;
    int mWorkerCount = 0;
    std::shared_ptr<TlsContext> mTls;
    std::mutex mMutex;  // guards the counts
    std::map<std::string, int> mPerAddress;
    int mOpen = 0;

    // Hand-offs between the loop and the workers.
    std::mutex mQueueMutex;
    std::condition_variable mQueueReady;
    std::deque<Connection*> mQueued;    // complete heads waiting for a worker
    std::vector<Connection*> mAnswered; // back to the loop
    bool mWorkersEnd = false;
    std::atomic<int> mWakeFd{-1};

    int mListenSocket = -1;
    std::atomic<bool> mServing{false};
    std::atomic<bool> mStopping{false};
};

}  // namespace vr360::server
