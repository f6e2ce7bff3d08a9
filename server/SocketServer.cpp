#include "server/SocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/Log.h"
#include "engine/PrintableText.h"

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

// One connection as httplib's Stream: reads buffered (httplib reads request lines a byte at a
// time), writes gathered so that a reply's headers and a small body leave in one segment, and
// bytes that SendFile already sent are taken as written without being looked at.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int socket, long long readTimeoutMs, long long writeTimeoutMs, const std::atomic<bool>& stopping)
        : mSocket(socket), mReadTimeoutMs(readTimeoutMs), mWriteTimeoutMs(writeTimeoutMs), mStopping(stopping) {}

    bool is_readable() const override {
        return mReadBegin < mReadEnd || WaitFor(mSocket, POLLIN, mReadTimeoutMs, mStopping);
    }
    bool is_writable() const override {
        pollfd p{mSocket, POLLOUT, 0};
        return ::poll(&p, 1, 0) >= 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
    }

    ssize_t read(char* ptr, std::size_t size) override {
        if (mReadBegin == mReadEnd) {
            if (!Flush()) return -1;  // a peer may wait for our reply before it sends more
            if (!WaitFor(mSocket, POLLIN, mReadTimeoutMs, mStopping)) return -1;
            ssize_t n;
            do n = ::recv(mSocket, mReadBuffer, sizeof mReadBuffer, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            mReadBegin = 0;
            mReadEnd = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(size, mReadEnd - mReadBegin);
        std::memcpy(ptr, mReadBuffer + mReadBegin, take);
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
    // peer stalls past the write time-out, goes away, or the file ends early.
    std::size_t SendFileBytes(int fd, std::size_t offset, std::size_t length) {
        if (!Flush()) return 0;
        off_t position = static_cast<off_t>(offset);
        std::size_t sent = 0;
        while (sent < length) {
            const ssize_t n = ::sendfile(mSocket, fd, &position, length - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                if (!WaitFor(mSocket, POLLOUT, mWriteTimeoutMs, mStopping)) break;
            } else {
                break;  // the peer went away, or the file is shorter than it was
            }
        }
        return sent;
    }
    void TakeAsWritten(std::size_t bytes) { mSentElsewhere = bytes; }
    bool HasBuffered() const { return mReadBegin < mReadEnd; }

private:
    bool SendAll(const char* data, std::size_t size) {
        while (size > 0) {
            if (!WaitFor(mSocket, POLLOUT, mWriteTimeoutMs, mStopping)) return false;
            const ssize_t n = ::send(mSocket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int mSocket;
    long long mReadTimeoutMs;
    long long mWriteTimeoutMs;
    const std::atomic<bool>& mStopping;
    char mReadBuffer[kReadBufferBytes];
    std::size_t mReadBegin = 0;
    std::size_t mReadEnd = 0;
    char mWriteBuffer[kWriteBufferBytes];
    std::size_t mWriteUsed = 0;
    std::size_t mSentElsewhere = 0;
};

// The connection that this thread serves, for SendFile.
thread_local ConnectionStream* tConnection = nullptr;

}  // namespace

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
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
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

void SocketServer::Serve() {
    if (mListenSocket < 0) return;
    std::unique_ptr<httplib::TaskQueue> queue(new_task_queue());
    while (!mStopping.load(std::memory_order_acquire)) {
        pollfd p{mListenSocket, POLLIN, 0};
        const int n = ::poll(&p, 1, kPollSliceMs);
        if (n <= 0) continue;
        const int s = ::accept4(mListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0) {
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        queue->enqueue([this, s] { ServeConnection(s); });
    }
    queue->shutdown();  // waits for the connections being served
    ::close(mListenSocket);
    mListenSocket = -1;
    mServing.store(false, std::memory_order_release);
}

void SocketServer::Stop() {
    mStopping.store(true, std::memory_order_release);
    svr_sock_ = INVALID_SOCKET;
}

void SocketServer::ServeConnection(int socket) {
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    const long long readMs = read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000;
    const long long writeMs = write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000;
    // sendfile blocks on this socket: a peer that stops reading ends it after the write time-out.
    timeval sendTimeout{static_cast<time_t>(writeMs / 1000), static_cast<suseconds_t>((writeMs % 1000) * 1000)};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    const long long keepAliveMs = keep_alive_timeout_sec_ * 1000;
    {
        ConnectionStream stream(socket, readMs, writeMs, mStopping);
        tConnection = &stream;
        for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
            // The next request of a keep-alive connection may be buffered already (pipelining).
            if (!stream.HasBuffered() && !WaitFor(socket, POLLIN, keepAliveMs, mStopping)) break;
            bool closed = false;
            bool ok = false;
            try {
                ok = process_request(stream, left == 1, closed, nullptr);
            } catch (const std::exception& e) {
                Log::Error("vr360-server: a request failed: " + EscapeControlCharacters(e.what()));
            }
            ok = stream.Flush() && ok;
            if (!ok || closed || mStopping.load(std::memory_order_acquire)) break;
        }
        tConnection = nullptr;
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

bool SocketServer::SendFile(int fd, std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    ConnectionStream* connection = tConnection;
    if (!connection || length == 0) return false;
    const std::size_t sent = connection->SendFileBytes(fd, offset, std::min(length, kSendFileSliceBytes));
    if (sent == 0) return false;
    // httplib counts the body through its sink; the stream takes these bytes as written and
    // never reads them. The pointer still covers `sent` bytes (zeros, in untouched .bss pages)
    // so that a miscount could only ever send zeros, not read past an object.
    static char sUnread[kSendFileSliceBytes];
    connection->TakeAsWritten(sent);
    return sink.write(sUnread, sent);
}

}  // namespace vr360::server
