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
// Threads: Bind, Serve and Stop are called by the owner (Serve blocks on its own thread until
// Stop); connections are served on the library's task queue (new_task_queue). Stop may be called
// from any thread; Serve returns once no connection is being served, and the owner joins the
// thread that runs Serve before the server is destroyed. SendFile is called from a
// content provider, on the thread that serves that request.

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace vr360::server {

class SocketServer : public httplib::Server {
public:
    static constexpr int kListenBacklog = 1024;

    SocketServer() = default;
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
    // peer went away or the file ended early; the library then closes the connection.
    static constexpr std::size_t kSendFileSliceBytes = 8u << 20;
    static bool SendFile(int fd, std::size_t offset, std::size_t length, httplib::DataSink& sink);

private:
    void ServeConnection(int socket);

    int mListenSocket = -1;
    std::atomic<bool> mServing{false};
    std::atomic<bool> mStopping{false};
};

}  // namespace vr360::server
