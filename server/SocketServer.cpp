#include "server/SocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/Log.h"
#include "engine/PrintableText.h"
#include "server/RequestRules.h"

namespace vr360::server {
namespace {

constexpr int kPollSliceMs = 100;            // how often waiting loops look at Stop
constexpr std::size_t kReadBufferBytes = 4096;
constexpr std::size_t kWriteBufferBytes = 16 * 1024;

bool WaitFor(int socket, short events, long long timeoutMs, const std::atomic<bool>& stopping) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!stopping.load(std::memory_order_acquire)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left < 0) return false;
        pollfd p{socket, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kPollSliceMs)));
        if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (n < 0 && errno != EINTR) return false;
    }
    return false;
}

void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

using Clock = std::chrono::steady_clock;

}  // namespace

struct SocketServer::Connection {
    int Socket = -1;
    std::string Peer;            // the address it comes from
    std::string Address;         // the address it is counted for: Peer, or the client a proxy names
    std::string Buffer;          // received, not yet read by httplib
    Clock::time_point Deadline;  // of the head, or of the wait for the next request
    bool HeadStarted = false;
    std::size_t RequestsLeft = 0;
};

namespace {

const char* ReasonOf(int status) {
    switch (status) {
        case 401: return "Unauthorized";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
        default: return "Bad Request";
    }
}

std::string RefusalText(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string ErrorBody(int status, const char* message) {
    return "{\"code\":" + std::to_string(status) + ",\"error\":\"" + message + "\"}";
}

// Best effort, never blocking: for refusals on the accept thread.
void SendNow(int socket, const std::string& text) { (void)::send(socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }

// One connection as httplib's Stream: reads buffered (httplib reads request lines a byte at a
// time), writes gathered so that a reply's headers and a small body leave in one segment, and
// bytes that SendFile already sent are taken as written without being looked at.
//
// Every write waits at most the write time-out for the peer to take more, and a reply's writing
// is measured in windows of ReplyGraceMs from its first byte: in each window that ends while
// the reply is still being written, the peer must have taken (acknowledged) at least
// MinSendBytesPerSecond for each second of it, or the connection is cut. A reader slower than
// that floor thus holds a worker thread for one window, however it paces its reads, and a
// burst early on buys no time later; a reader faster than the floor is served to the end,
// however large the reply.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int socket, std::string& buffer, long long readTimeoutMs, long long writeTimeoutMs,
                     const HeadLimits& limits, const std::string& address, const std::atomic<bool>& stopping)
        : mSocket(socket), mBuffer(buffer), mReadTimeoutMs(readTimeoutMs), mWriteTimeoutMs(writeTimeoutMs),
          mLimits(limits), mAddress(address), mStopping(stopping) {}
    // What httplib read is dropped from the connection's buffer; the rest stays for the next request.
    ~ConnectionStream() override { mBuffer.erase(0, mReadBegin); }

    bool is_readable() const override {
        return mReadBegin < mBuffer.size() || WaitFor(mSocket, POLLIN, mReadTimeoutMs, mStopping);
    }
    bool is_writable() const override {
        pollfd p{mSocket, POLLOUT, 0};
        return ::poll(&p, 1, 0) >= 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
    }

    ssize_t read(char* ptr, std::size_t size) override {
        if (mReadBegin == mBuffer.size()) {
            if (!Flush()) return -1;  // a peer may wait for our reply before it sends more
            if (!WaitFor(mSocket, POLLIN, mReadTimeoutMs, mStopping)) return -1;
            char chunk[kReadBufferBytes];
            ssize_t n;
            do {
                n = ::recv(mSocket, chunk, sizeof chunk, MSG_DONTWAIT);
                // A readiness that went away again (the socket does not block): wait anew.
                if (n < 0 && errno == EAGAIN && !WaitFor(mSocket, POLLIN, mReadTimeoutMs, mStopping)) return -1;
            } while (n < 0 && (errno == EINTR || errno == EAGAIN));
            if (n <= 0) return n;
            mBuffer.assign(chunk, static_cast<std::size_t>(n));
            mReadBegin = 0;
        }
        const std::size_t take = std::min(size, mBuffer.size() - mReadBegin);
        std::memcpy(ptr, mBuffer.data() + mReadBegin, take);
        mReadBegin += take;
        return static_cast<ssize_t>(take);
    }

    ssize_t write(const char* ptr, std::size_t size) override {
        if (mSentElsewhere > 0) {
            const std::size_t taken = std::min(size, mSentElsewhere);
            mSentElsewhere -= taken;
            return static_cast<ssize_t>(taken);
        }
        if (mWriteUsed + size <= sizeof mWriteBuffer) {
            std::memcpy(mWriteBuffer + mWriteUsed, ptr, size);
            mWriteUsed += size;
            return static_cast<ssize_t>(size);
        }
        if (!Flush() || !SendAll(ptr, size)) return -1;
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(mSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressOf(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressOf(address, ip, port);
    }
    socket_t socket() const override { return mSocket; }

    bool Flush() {
        const bool ok = SendAll(mWriteBuffer, mWriteUsed);
        mWriteUsed = 0;
        return ok;
    }

    // Sends `length` bytes of `fd` from `offset` with sendfile; the bytes sent, fewer when the
    // peer stalls past the write time-out or the reply's deadline, goes away, or the file ends
    // early.
    std::size_t SendFileBytes(int fd, std::size_t offset, std::size_t length, bool& complete) {
        complete = false;
        if (!Flush()) return 0;
        off_t position = static_cast<off_t>(offset);
        std::size_t sent = 0;
        while (sent < length) {
            const ssize_t n = ::sendfile(mSocket, fd, &position, length - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                mSentBytes += static_cast<std::uint64_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                if (!WaitToWrite()) break;
            } else {
                break;  // the peer went away, or the file is shorter than it was
            }
        }
        complete = sent == length;
        return sent;
    }
    void TakeAsWritten(std::size_t bytes) { mSentElsewhere = bytes; }

private:
    bool SendAll(const char* data, std::size_t size) {
        while (size > 0) {
            if (!WaitToWrite()) return false;
            const ssize_t n = ::send(mSocket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
            mSentBytes += static_cast<std::uint64_t>(n);
        }
        return true;
    }

    // Waits until the peer takes more: at most the write time-out. While it waits, each window
    // of ReplyGraceMs of the reply's writing must have seen the peer take its share (see
    // above). False when the peer did not, or the server stops.
    bool WaitToWrite() {
        if (!mWriting) {
            mWriting = true;
            mReplyStart = mWindowStart = Clock::now();
            mWindowTaken = 0;
        }
        const auto waitEnd = Clock::now() + std::chrono::milliseconds(mWriteTimeoutMs);
        while (true) {
            auto end = waitEnd;
            if (mLimits.MinSendBytesPerSecond > 0 && mLimits.ReplyGraceMs > 0) {
                const auto windowEnd = mWindowStart + std::chrono::milliseconds(mLimits.ReplyGraceMs);
                const auto now = Clock::now();
                if (now >= windowEnd) {
                    const std::uint64_t taken = Taken();
                    const std::uint64_t share =
                        mLimits.MinSendBytesPerSecond * static_cast<std::uint64_t>(mLimits.ReplyGraceMs) / 1000;
                    if (taken - mWindowTaken < share) {
                        if (!mStopping.load(std::memory_order_acquire)) NoteCut(now, taken);
                        // Reset when closed: what its queue holds is dropped, not dripped out.
                        const linger reset{1, 0};
                        ::setsockopt(mSocket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                        return false;
                    }
                    mWindowStart = now;
                    mWindowTaken = taken;
                    continue;
                }
                end = std::min(end, windowEnd);
            }
            const long long leftMs = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
            if (WaitFor(mSocket, POLLOUT, std::max(leftMs, 0LL), mStopping)) return true;
            if (mStopping.load(std::memory_order_acquire) || Clock::now() >= waitEnd) return false;
        }
    }

    // The bytes of this reply that the peer's side has acknowledged: those handed to the
    // socket less those still in its send queue.
    std::uint64_t Taken() const {
        int queued = 0;
        if (::ioctl(mSocket, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
        return mSentBytes - std::min<std::uint64_t>(mSentBytes, static_cast<std::uint64_t>(queued));
    }

    // One log line a second at most, so that slow peers cannot fill the log.
    void NoteCut(Clock::time_point now, std::uint64_t taken) {
        static std::atomic<long long> sCuts{0};
        static std::atomic<long long> sLastLogMs{0};
        const long long cuts = ++sCuts;
        const long long nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        long long last = sLastLogMs.load();
        if (nowMs - last < 1000 || !sLastLogMs.compare_exchange_strong(last, nowMs)) return;
        sCuts -= cuts;
        const double seconds = std::chrono::duration<double>(now - mReplyStart).count();
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f", seconds > 0 ? static_cast<double>(taken) / seconds : 0.0);
        Log::Info("vr360-server: cut " + std::to_string(cuts) + " reply(s) read more slowly than " +
                  std::to_string(mLimits.MinSendBytesPerSecond) + " bytes a second (the last to " + mAddress + ", " +
                  rate + " bytes a second)");
    }

    int mSocket;
    std::string& mBuffer;
    long long mReadTimeoutMs;
    long long mWriteTimeoutMs;
    const HeadLimits& mLimits;
    const std::string& mAddress;
    const std::atomic<bool>& mStopping;
    bool mWriting = false;
    Clock::time_point mReplyStart;
    Clock::time_point mWindowStart;
    std::uint64_t mWindowTaken = 0;  // Taken() when the window began
    std::uint64_t mSentBytes = 0;    // of this reply, handed to the socket
    std::size_t mReadBegin = 0;
    char mWriteBuffer[kWriteBufferBytes];
    std::size_t mWriteUsed = 0;
    std::size_t mSentElsewhere = 0;
};

// The connection that this thread serves, for SendFile.
thread_local ConnectionStream* tConnection = nullptr;

}  // namespace

SocketServer::SocketServer() = default;

SocketServer::~SocketServer() {
    Stop();
    if (mListenSocket >= 0) ::close(mListenSocket);  // bound but never served
}

int SocketServer::Bind(const std::string& address, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = std::string("cannot resolve ") + address + ": " + ::gai_strerror(rc);
        return -1;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) continue;
        const int yes = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Accepted connections inherit TCP_NODELAY on Linux; ServeConnection sets it again.
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (::bind(s, a->ai_addr, a->ai_addrlen) == 0 && ::listen(s, kListenBacklog) == 0) {
            sockaddr_storage bound{};
            socklen_t length = sizeof bound;
            ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length);
            std::string ip;
            int boundPort = 0;
            AddressOf(bound, ip, boundPort);
            mListenSocket = s;
            svr_sock_ = s;  // httplib ends replies in progress once this is invalid
            mStopping.store(false, std::memory_order_release);
            mServing.store(true, std::memory_order_release);
            return boundPort;
        }
        error = std::string("cannot listen on ") + address + ":" + service + ": " + std::strerror(errno);
        ::close(s);
    }
    if (error.empty()) error = "cannot listen on " + address + ":" + service;
    return -1;
}

bool SocketServer::Admit(const std::string& address) {
    const bool proxy = mProxies.Contains(address);
    std::lock_guard lock(mMutex);
    int& count = mPerAddress[address];
    if (mOpen >= mLimits.MaxConnections || (count >= mLimits.MaxPerAddress && !proxy)) {
        if (count == 0) mPerAddress.erase(address);
        return false;
    }
    ++count;
    ++mOpen;
    return true;
}

bool SocketServer::CountFor(Connection& connection, const std::string& client) {
    if (client == connection.Address) return true;
    const bool proxy = client == connection.Peer;  // back to the proxy itself: not capped
    std::lock_guard lock(mMutex);
    auto it = mPerAddress.find(client);
    if (!proxy && it != mPerAddress.end() && it->second >= mLimits.MaxPerAddress) return false;
    ++mPerAddress[client];
    if (auto old = mPerAddress.find(connection.Address); old != mPerAddress.end() && --old->second <= 0)
        mPerAddress.erase(old);
    connection.Address = client;
    return true;
}

void SocketServer::Close(std::unique_ptr<Connection> connection) {
    ::shutdown(connection->Socket, SHUT_RDWR);
    ::close(connection->Socket);
    std::lock_guard lock(mMutex);
    --mOpen;
    if (auto it = mPerAddress.find(connection->Address); it != mPerAddress.end() && --it->second <= 0) mPerAddress.erase(it);
}

void SocketServer::GiveBack(std::unique_ptr<Connection> connection) {
    if (mStopping.load(std::memory_order_acquire)) return Close(std::move(connection));
    const auto now = Clock::now();
    connection->HeadStarted = !connection->Buffer.empty();
    connection->Deadline = now + (connection->HeadStarted ? std::chrono::milliseconds(mLimits.HeadTimeoutMs)
                                                          : std::chrono::milliseconds(keep_alive_timeout_sec_ * 1000));
    {
        std::lock_guard lock(mMutex);
        mGivenBack.push_back(std::move(connection));
    }
    const std::uint64_t one = 1;
    (void)!::write(mWakeFd, &one, sizeof one);
}

void SocketServer::Serve() {
    if (mListenSocket < 0) return;
    mWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::unique_ptr<httplib::TaskQueue> queue(new_task_queue());
    auto dispatch = [&](std::unique_ptr<Connection> c) {
        Connection* raw = c.release();
        queue->enqueue([this, raw] { ServeConnection(std::unique_ptr<Connection>(raw)); });
    };
    // Connections whose next head is not complete yet; only this thread touches them.
    std::vector<std::unique_ptr<Connection>> waiting;
    std::vector<pollfd> fds;
    const auto headTime = std::chrono::milliseconds(mLimits.HeadTimeoutMs);
    std::size_t refused = 0;
    Clock::time_point lastRefusalLog{};
    while (!mStopping.load(std::memory_order_acquire)) {
        {
            std::lock_guard lock(mMutex);
            for (auto& c : mGivenBack) waiting.push_back(std::move(c));
            mGivenBack.clear();
        }
        for (auto& c : waiting)
            if (HeadLength(c->Buffer) > 0) dispatch(std::move(c));  // pipelined: complete already
        std::erase(waiting, nullptr);

        fds.assign({pollfd{mListenSocket, POLLIN, 0}, pollfd{mWakeFd, POLLIN, 0}});
        auto next = Clock::now() + std::chrono::milliseconds(kPollSliceMs);
        for (const auto& c : waiting) {
            fds.push_back(pollfd{c->Socket, POLLIN, 0});
            next = std::min(next, c->Deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        if (::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait + 1, 0, kPollSliceMs))) < 0 &&
            errno != EINTR)
            continue;
        const auto now = Clock::now();
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(mWakeFd, &count, sizeof count);
        }
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            auto& c = waiting[i];
            if (fds[i + 2].revents != 0) {
                char chunk[kReadBufferBytes];
                const ssize_t n = ::recv(c->Socket, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    Close(std::move(c));
                    continue;
                }
                if (n > 0) {
                    if (!c->HeadStarted) {
                        c->HeadStarted = true;
                        c->Deadline = now + headTime;
                    }
                    c->Buffer.append(chunk, static_cast<std::size_t>(n));
                    if (HeadLength(c->Buffer) > 0) {
                        dispatch(std::move(c));
                        continue;
                    }
                    if (c->Buffer.size() > mLimits.MaxHeadBytes) {
                        SendNow(c->Socket, RefusalText(431, ErrorBody(431, "request head too large")));
                        Log::Info("vr360-server: refused a request head of more than " +
                                  std::to_string(mLimits.MaxHeadBytes) + " bytes from " + c->Address);
                        Close(std::move(c));
                        continue;
                    }
                }
            }
            if (now >= c->Deadline) {
                // A head begun and not finished in time gets 408; an idle connection just ends.
                if (c->HeadStarted) SendNow(c->Socket, RefusalText(408, ErrorBody(408, "request head too slow")));
                Close(std::move(c));
            }
        }
        std::erase(waiting, nullptr);

        if (fds[0].revents & POLLIN) {
            for (int accepted = 0; accepted < 64; ++accepted) {
                sockaddr_storage peer{};
                socklen_t length = sizeof peer;
                const int s = ::accept4(mListenSocket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
                if (s < 0) {
                    if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    break;
                }
                std::string ip;
                int port = 0;
                AddressOf(peer, ip, port);
                if (!Admit(ip)) {
                    SendNow(s, RefusalText(503, ErrorBody(503, "too many connections")));
                    ::close(s);
                    // One line a second at most, so that a flood cannot fill the log.
                    ++refused;
                    if (now - lastRefusalLog >= std::chrono::seconds(1)) {
                        Log::Info("vr360-server: refused " + std::to_string(refused) +
                                  " connection(s): too many open (the last from " + ip + ")");
                        refused = 0;
                        lastRefusalLog = now;
                    }
                    continue;
                }
                const int yes = 1;
                ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                auto c = std::make_unique<Connection>();
                c->Socket = s;
                c->Peer = ip;
                c->Address = ip;
                c->Deadline = now + headTime;  // a new connection has the head time from its accept
                c->HeadStarted = true;
                c->RequestsLeft = keep_alive_max_count_;
                waiting.push_back(std::move(c));
            }
        }
    }
    for (auto& c : waiting) Close(std::move(c));
    queue->shutdown();  // waits for the connections being served
    {
        std::lock_guard lock(mMutex);
        waiting = std::move(mGivenBack);
        mGivenBack.clear();
    }
    for (auto& c : waiting) Close(std::move(c));
    ::close(mWakeFd);
    mWakeFd = -1;
    ::close(mListenSocket);
    mListenSocket = -1;
    mServing.store(false, std::memory_order_release);
}

void SocketServer::Stop() {
    mStopping.store(true, std::memory_order_release);
    svr_sock_ = INVALID_SOCKET;
}

std::optional<HeadRefusal> SocketServer::CheckHead(const std::string& text, Connection& connection) {
    RequestHead head;
    if (const char* refused = ReadRequestHead(text, mLimits, head)) return HeadRefusal{431, ErrorBody(431, refused)};
    if (mProxies.Contains(connection.Peer)) {
        std::optional<std::string> forwarded;
        for (auto [it, end] = head.Headers.equal_range("x-forwarded-for"); it != end; ++it)
            forwarded = forwarded ? *forwarded + "," + it->second : it->second;
        const std::string client = mProxies.ClientAddress(connection.Peer, forwarded ? &*forwarded : nullptr);
        if (!CountFor(connection, client)) return HeadRefusal{503, ErrorBody(503, "too many connections")};
    }
    if (mHeadCheck)
        if (auto refusal = mHeadCheck(head)) return refusal;
    // The API only reads: no request has a body, and none is ever read.
    if (HeadAnnouncesBody(head)) return HeadRefusal{413, ErrorBody(413, "request bodies are not accepted")};
    return std::nullopt;
}

void SocketServer::ServeConnection(std::unique_ptr<Connection> connection) {
    const int socket = connection->Socket;
    const long long readMs = read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000;
    const long long writeMs = write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000;
    // Nothing blocks on the socket itself (sendfile included): every wait is the stream's own,
    // bounded by its time-outs and the reply's deadline.
    if (const int flags = ::fcntl(socket, F_GETFL); flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    bool keep = false;
    {
        ConnectionStream stream(socket, connection->Buffer, readMs, writeMs, mLimits, connection->Address, mStopping);
        const std::size_t headLength = HeadLength(connection->Buffer);
        if (auto refusal = CheckHead(connection->Buffer.substr(0, headLength), *connection)) {
            const std::string head = connection->Buffer.substr(0, std::min<std::size_t>(headLength, 512));
            const std::string requestLine = head.substr(0, head.find_first_of("\r\n"));
            // The query stays out of the log: it may hold a download token.
            Log::Info(EscapeControlCharacters(requestLine.substr(0, requestLine.find('?'))) + " " +
                      std::to_string(refusal->Status) + " (refused at the head, from " + connection->Address + ")");
            const std::string reply = RefusalText(refusal->Status, refusal->Body);
            stream.write(reply.data(), reply.size());
            stream.Flush();
        } else {
            tConnection = &stream;
            bool closed = false;
            bool ok = false;
            try {
                ok = process_request(stream, connection->RequestsLeft <= 1, closed, nullptr);
            } catch (const std::exception& e) {
                Log::Error("vr360-server: a request failed: " + EscapeControlCharacters(e.what()));
            }
            ok = stream.Flush() && ok;
            tConnection = nullptr;
            keep = ok && !closed && connection->RequestsLeft > 1 && !mStopping.load(std::memory_order_acquire);
        }
    }
    if (!keep) return Close(std::move(connection));
    --connection->RequestsLeft;
    GiveBack(std::move(connection));
}

bool SocketServer::SendFile(int fd, std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    ConnectionStream* connection = tConnection;
    if (!connection || length == 0) return false;
    bool complete = false;
    const std::size_t sent = connection->SendFileBytes(fd, offset, std::min(length, kSendFileSliceBytes), complete);
    if (sent == 0) return false;
    // httplib counts the body through its sink; the stream takes these bytes as written and
    // never reads them. The pointer still covers `sent` bytes (zeros, in untouched .bss pages)
    // so that a miscount could only ever send zeros, not read past an object.
    static char sUnread[kSendFileSliceBytes];
    connection->TakeAsWritten(sent);
    // What went out is counted; a slice cut short (a stall, a cut, a peer gone) ends the reply.
    return sink.write(sUnread, sent) && complete;
}

}  // namespace vr360::server
