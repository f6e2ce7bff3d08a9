#include "server/SocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/PrintableText.h"
#include "server/PublicUrl.h"
#include "server/ReplyOutput.h"
#include "server/RequestRules.h"
#include "server/TlsTransport.h"

namespace vr360::server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTickMs = 100;  // how often the loop looks at deadlines, stalls and Stop
constexpr std::size_t kReadBufferBytes = 4096;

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

// Best effort, never blocking: for refusals on the loop.
void SendNow(int socket, const std::string& text) { (void)::send(socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }

// "METHOD TARGET HTTP/1.x" and nothing else; anything else is answered 400 and ends the
// connection, since where such a line ends is anyone's guess.
bool IsRequestLine(const std::string& head) {
    std::size_t start = head.find_first_not_of("\r\n");
    if (start == std::string::npos) return false;
    std::string line = head.substr(start, head.find('\n', start) - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find(' ');
    if (first == std::string::npos || first == 0) return false;
    const auto second = line.find(' ', first + 1);
    if (second == std::string::npos || second == first + 1 || line.find(' ', second + 1) != std::string::npos) return false;
    for (std::size_t i = 0; i < first; ++i)
        if (!std::isupper(static_cast<unsigned char>(line[i]))) return false;
    const std::string version = line.substr(second + 1);
    return version == "HTTP/1.1" || version == "HTTP/1.0";
}

// One line a second at most for each kind of refusal or cut, so that a flood cannot fill the
// log: the count since the last line and the last address.
class RateLimitedNote {
public:
    RateLimitedNote(std::string before, std::string after) : mBefore(std::move(before)), mText(std::move(after)) {}
    void Note(const std::string& address, Clock::time_point now, const std::string& more = {}) {
        std::lock_guard lock(mMutex);
        ++mCount;
        if (now - mLast < std::chrono::seconds(1) && mLast != Clock::time_point{}) return;
        Log::Info("vr360-server: " + mBefore + std::to_string(mCount) + mText + address + more + ")");
        mCount = 0;
        mLast = now;
    }

private:
    std::string mBefore;
    std::string mText;
    std::mutex mMutex;
    long long mCount = 0;
    Clock::time_point mLast{};
};

// A reply's log line, written once the output has passed its end (or at its cut).
struct PendingLog {
    std::string Line;
    std::uint64_t End = 0;     // ReplyOutput::Appended() at the reply's end
    std::int64_t Body = 0;     // of those, the body's bytes
    Clock::time_point Start;
};

}  // namespace

struct SocketServer::Connection {
    enum class Stage { Head, Queued, Answering, Writing, Closed };
    int Socket = -1;
    std::string Peer;            // the address it comes from
    std::string Address;         // the address it is counted for: Peer, or the client a proxy names
    std::unique_ptr<Transport> Io;
    std::string Buffer;          // received, not yet answered
    ReplyOutput Output;
    Stage Now = Stage::Head;
    Clock::time_point Deadline;  // of the head, or of the wait for the next request
    Clock::time_point IdleSince; // when it last finished a reply (or was accepted)
    bool HeadStarted = false;    // the wait is for a head begun (408 at its end), not an idle one
    bool CloseWhenWritten = false;
    bool PeerGone = false;
    bool FileEnded = false;
    bool Uncounted = false;      // ended by its worker, which took it off the caps' counts
    std::size_t RequestsLeft = 0;
    // Writing: the bytes the peer has acknowledged when last looked at, and when they grew.
    std::uint64_t Acked = 0;
    Clock::time_point LastProgress;
    Clock::time_point WindowStart;
    std::uint64_t WindowAcked = 0;
    Clock::time_point ReplyStart;
    std::uint64_t ReplyAcked = 0;  // Acked when the reply began
    std::deque<PendingLog> Logs;

    bool Idle() const { return Now == Stage::Head && Buffer.empty(); }

    // The bytes that the peer's side has acknowledged: those handed to the socket less those
    // still in its send queue.
    std::uint64_t AckedNow() const {
        int queued = 0;
        if (::ioctl(Socket, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
        return Output.Sent() - std::min<std::uint64_t>(Output.Sent(), static_cast<std::uint64_t>(queued));
    }

    // A reply begins to be written: its stall and floor clocks start.
    void BeginWriting(Clock::time_point now) {
        Acked = AckedNow();
        LastProgress = WindowStart = ReplyStart = now;
        WindowAcked = ReplyAcked = Acked;
    }

    // Writes what the socket takes; logs the replies that went out whole. False when the
    // writing cannot go on (the peer went away, a file ended early).
    bool WriteSome() {
        const ReplyOutput::Result result = Output.WriteTo(*Io);
        while (!Logs.empty() && Output.Sent() >= Logs.front().End) {
            const PendingLog& log = Logs.front();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - log.Start).count();
            char time[32];
            std::snprintf(time, sizeof time, "%.1f", ms);
            Log::Info(log.Line + " " + std::to_string(log.Body) + " bytes " + time + " ms");
            Logs.pop_front();
        }
        if (result == ReplyOutput::Result::PeerGone) PeerGone = true;
        if (result == ReplyOutput::Result::FileEnded) FileEnded = true;
        return result == ReplyOutput::Result::Done || result == ReplyOutput::Result::Blocked;
    }

    // Logs every reply not yet written whole as cut, with what of its body went out.
    void LogCut(const char* why) {
        for (const PendingLog& log : Logs) {
            const std::uint64_t bodyStart = log.End - static_cast<std::uint64_t>(log.Body);
            const std::uint64_t sent = Output.Sent() > bodyStart ? std::min(Output.Sent() - bodyStart, log.End - bodyStart) : 0;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - log.Start).count();
            char time[32];
            std::snprintf(time, sizeof time, "%.1f", ms);
            Log::Info(log.Line + " cut after " + std::to_string(sent) + " of " + std::to_string(log.Body) + " bytes " +
                      time + " ms (" + why + ")");
        }
        Logs.clear();
    }
};

namespace {

// One connection as httplib's Stream, on the worker that answers it: reads come from the head
// the loop has read, writes go to the connection's output (so a reply's headers and a small
// body leave in one segment), and bytes that SendFile queued are taken as written without
// being looked at.
class ConnectionStream final : public httplib::Stream {
public:
    explicit ConnectionStream(SocketServer::Connection& connection) : mConnection(connection) {}

    bool is_readable() const override { return mReadBegin < mConnection.Buffer.size(); }
    bool is_writable() const override { return true; }

    ssize_t read(char* ptr, std::size_t size) override {
        const std::size_t take = std::min(size, mConnection.Buffer.size() - mReadBegin);
        std::memcpy(ptr, mConnection.Buffer.data() + mReadBegin, take);
        mReadBegin += take;
        return static_cast<ssize_t>(take);
    }

    ssize_t write(const char* ptr, std::size_t size) override {
        if (mSentElsewhere > 0) {
            const std::size_t taken = std::min(size, mSentElsewhere);
            mSentElsewhere -= taken;
            return static_cast<ssize_t>(taken);
        }
        mConnection.Output.Append(ptr, size);
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(mConnection.Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(mConnection.Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, ip, port);
    }
    socket_t socket() const override { return mConnection.Socket; }

    SocketServer::Connection& Owner() { return mConnection; }
    void TakeAsWritten(std::size_t bytes) { mSentElsewhere = bytes; }
    // The shared handle of `fd` for this reply: a duplicate made once, so that the bytes can
    // wait for the reader after the handler has closed its own descriptor.
    SharedFile Share(int fd) {
        if (fd != mSharedFd || !mShared) {
            const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (copy < 0) return nullptr;
            mShared = ShareFile(copy);
            mSharedFd = fd;
        }
        return mShared;
    }

private:
    SocketServer::Connection& mConnection;
    std::size_t mReadBegin = 0;
    std::size_t mSentElsewhere = 0;
    int mSharedFd = -1;
    SharedFile mShared;
};

// The stream of the reply that this thread answers, for SendFile and LogWhenWritten.
thread_local ConnectionStream* tStream = nullptr;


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
        // Accepted connections inherit TCP_NODELAY on Linux; the loop sets it again.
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

int SocketServer::Admit(const std::string& address) {
    const bool proxy = mProxies.Contains(address);
    std::lock_guard lock(mMutex);
    int& count = mPerAddress[address];
    const int refused = count >= mLimits.MaxPerAddress && !proxy ? 1 : mOpen >= mLimits.MaxConnections ? 2 : 0;
    if (refused != 0) {
        if (count == 0) mPerAddress.erase(address);
        return refused;
    }
    ++count;
    ++mOpen;
    return 0;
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

void SocketServer::Uncount(const Connection& connection) {
    std::lock_guard lock(mMutex);
    --mOpen;
    if (auto it = mPerAddress.find(connection.Address); it != mPerAddress.end() && --it->second <= 0) mPerAddress.erase(it);
}

// The poll loop of Serve: owns every connection that no worker holds.
class SocketServer::Loop {
public:
    explicit Loop(SocketServer& server)
        : mServer(server), mLimits(server.mLimits),
          mCutNote("cut ", " reply(s) read more slowly than " + std::to_string(server.mLimits.MinSendBytesPerSecond) +
                               " bytes a second (the last to "),
          mStallNote("cut ", " reply(s) whose reader took nothing for the write time-out (the last to ") {
        mPoll = ::epoll_create1(EPOLL_CLOEXEC);
        mWriteTimeout = std::chrono::milliseconds(server.write_timeout_sec_ * 1000 + server.write_timeout_usec_ / 1000);
        mKeepAlive = std::chrono::milliseconds(server.keep_alive_timeout_sec_ * 1000);
        mHeadTime = std::chrono::milliseconds(mLimits.HeadTimeoutMs);
    }
    ~Loop() {
        for (auto& [raw, owned] : mAll) Drop(*owned, "the server stopped");
        mAll.clear();
        mClosed.clear();
        ::close(mPoll);
    }

    void Run() {
        Watch(mServer.mListenSocket, &mListenTag, EPOLLIN);
        Watch(mServer.mWakeFd, &mWakeTag, EPOLLIN);
        epoll_event events[256];
        auto lastTick = Clock::now();
        while (!mServer.mStopping.load(std::memory_order_acquire)) {
            const int n = ::epoll_wait(mPoll, events, 256, kTickMs);
            const auto now = Clock::now();
            for (int i = 0; i < n; ++i) {
                void* tag = events[i].data.ptr;
                if (tag == &mListenTag) {
                    AcceptAll(now);
                } else if (tag == &mWakeTag) {
                    std::uint64_t count = 0;
                    (void)!::read(mServer.mWakeFd, &count, sizeof count);
                    TakeAnswered(now);
                } else {
                    auto* c = static_cast<Connection*>(tag);
                    if (c->Now == Connection::Stage::Head) ReadHead(*c, now);
                    else if (c->Now == Connection::Stage::Writing) Write(*c, now);
                }
            }
            if (now - lastTick >= std::chrono::milliseconds(kTickMs)) {
                lastTick = now;
                Tick(now);
            }
            mClosed.clear();  // freed only here: an event of this round may still name them
        }
    }

private:
    void Watch(int fd, void* tag, std::uint32_t events) {
        epoll_event e{};
        e.events = events;
        e.data.ptr = tag;
        ::epoll_ctl(mPoll, EPOLL_CTL_ADD, fd, &e);
    }
    // One event at a time for each connection: whoever handles it arms it again, for what its
    // stage waits on and what its transport's next step needs besides.
    void Arm(Connection& c, std::uint32_t events) {
        if (c.Io->WantsRead()) events |= EPOLLIN;
        if (c.Io->WantsWrite()) events |= EPOLLOUT;
        epoll_event e{};
        e.events = events | EPOLLONESHOT;
        e.data.ptr = &c;
        ::epoll_ctl(mPoll, EPOLL_CTL_MOD, c.Socket, &e);
    }

    void AcceptAll(Clock::time_point now) {
        for (int accepted = 0; accepted < 64; ++accepted) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            const int s = ::accept4(mServer.mListenSocket, reinterpret_cast<sockaddr*>(&peer), &length,
                                    SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (s < 0) {
                if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                break;
            }
            std::string ip;
            int port = 0;
            AddressOf(peer, ip, port);
            int refused = mServer.Admit(ip);
            // At the total cap, the connection idle the longest gives way.
            if (refused == 2 && EvictIdle(now)) refused = mServer.Admit(ip);
            if (refused != 0) {
                // Said in plain HTTP only: a TLS client would read it as a broken handshake.
                if (!mServer.mTls) SendNow(s, RefusalText(503, ErrorBody(503, "too many connections")));
                ::close(s);
                mRefusedNote.Note(ip, now);
                continue;
            }
            const int yes = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            if (mLimits.SendBufferBytes > 0)
                ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &mLimits.SendBufferBytes, sizeof mLimits.SendBufferBytes);
            auto owned = std::make_unique<Connection>();
            Connection& c = *owned;
            c.Socket = s;
            c.Peer = ip;
            c.Address = ip;
            if (mServer.mTls) c.Io = std::make_unique<TlsTransport>(mServer.mTls, s);
            else c.Io = std::make_unique<PlainTransport>(s);
            c.Deadline = now + mHeadTime;  // a new connection has the head time from its accept
            c.HeadStarted = true;
            c.IdleSince = now;
            c.RequestsLeft = mServer.keep_alive_max_count_;
            mAll.emplace(&c, std::move(owned));
            epoll_event e{};
            e.events = EPOLLIN | EPOLLONESHOT;
            e.data.ptr = &c;
            ::epoll_ctl(mPoll, EPOLL_CTL_ADD, s, &e);
        }
    }

    bool EvictIdle(Clock::time_point now) {
        Connection* oldest = nullptr;
        for (auto& [raw, owned] : mAll)
            if (raw->Idle() && (!oldest || raw->IdleSince < oldest->IdleSince)) oldest = raw;
        if (!oldest) return false;
        mEvictedNote.Note(oldest->Address, now);
        Close(*oldest);
        return true;
    }

    // Reads until the socket has nothing more now (a TLS session may hold decrypted bytes
    // that no readiness would announce again).
    void ReadHead(Connection& c, Clock::time_point now) {
        char chunk[kReadBufferBytes];
        while (true) {
            const ssize_t n = c.Io->Receive(chunk, sizeof chunk);
            if (n == 0 || (n < 0 && errno != EAGAIN)) return Close(c);
            if (n < 0) break;
            if (!c.HeadStarted) {
                c.HeadStarted = true;
                c.Deadline = now + mHeadTime;
            }
            c.Buffer.append(chunk, static_cast<std::size_t>(n));
            if (HeadLength(c.Buffer) > 0) return Queue(c, now);
            if (c.Buffer.size() > mLimits.MaxHeadBytes) {
                Tell(c, RefusalText(431, ErrorBody(431, "request head too large")));
                Log::Info("vr360-server: refused a request head of more than " + std::to_string(mLimits.MaxHeadBytes) +
                          " bytes from " + c.Address);
                return Close(c);
            }
        }
        Arm(c, EPOLLIN);
    }

    // Best effort, never blocking: a refusal just before the connection closes.
    static void Tell(Connection& c, const std::string& text) { (void)c.Io->Send(text.data(), text.size()); }

    void Queue(Connection& c, Clock::time_point now) {
        {
            std::lock_guard lock(mServer.mQueueMutex);
            if (mServer.mQueued.size() < kMaxQueuedRequests) {
                c.Now = Connection::Stage::Queued;
                mServer.mQueued.push_back(&c);
                mServer.mQueueReady.notify_one();
                return;
            }
        }
        mBusyNote.Note(c.Address, now);
        const std::string reply = RefusalText(503, ErrorBody(503, "server busy"));
        c.Output.Append(reply.data(), reply.size());
        c.CloseWhenWritten = true;
        StartWriting(c, now);
    }

    void StartWriting(Connection& c, Clock::time_point now) {
        c.Now = Connection::Stage::Writing;
        c.BeginWriting(now);
        Write(c, now);
    }

    void Write(Connection& c, Clock::time_point now) {
        if (!c.WriteSome()) return Cut(c, c.FileEnded ? "the file ended early" : "the peer went away", false);
        if (!c.Output.Empty()) {
            if (const std::uint64_t acked = c.AckedNow(); acked > c.Acked) {
                c.Acked = acked;
                c.LastProgress = now;
            }
            return Arm(c, EPOLLOUT);
        }
        Written(c, now);
    }

    // The connection's replies are out: close it, answer its next head, or wait for one.
    void Written(Connection& c, Clock::time_point now) {
        if (c.CloseWhenWritten || mServer.mStopping.load(std::memory_order_acquire)) return Close(c);
        if (HeadLength(c.Buffer) > 0) return Queue(c, now);  // pipelined: complete already
        c.Now = Connection::Stage::Head;
        c.HeadStarted = !c.Buffer.empty();
        c.Deadline = now + (c.HeadStarted ? mHeadTime : mKeepAlive);
        c.IdleSince = now;
        if (c.Io->HasPending()) return ReadHead(c, now);
        Arm(c, EPOLLIN);
    }

    void TakeAnswered(Clock::time_point now) {
        std::vector<Connection*> answered;
        {
            std::lock_guard lock(mServer.mQueueMutex);
            answered.swap(mServer.mAnswered);
        }
        for (Connection* c : answered) {
            if (c->PeerGone || c->FileEnded) {
                Cut(*c, c->FileEnded ? "the file ended early" : "the peer went away", false);
            } else if (!c->Output.Empty()) {
                c->Now = Connection::Stage::Writing;
                Arm(*c, EPOLLOUT);
            } else {
                Written(*c, now);
            }
        }
    }

    // Deadlines of heads and idle waits; stalls and the floor rate of replies being written.
    void Tick(Clock::time_point now) {
        const std::uint64_t share =
            mLimits.MinSendBytesPerSecond * static_cast<std::uint64_t>(std::max<long long>(mLimits.ReplyGraceMs, 0)) / 1000;
        std::vector<Connection*> late;
        for (auto& [c, owned] : mAll) {
            if (c->Now == Connection::Stage::Head && now >= c->Deadline) late.push_back(c);
            if (c->Now != Connection::Stage::Writing) continue;
            const std::uint64_t acked = c->AckedNow();
            if (acked > c->Acked) {
                c->Acked = acked;
                c->LastProgress = now;
            }
            if (now - c->LastProgress >= mWriteTimeout) {
                late.push_back(c);
                continue;
            }
            if (share > 0 && now >= c->WindowStart + std::chrono::milliseconds(mLimits.ReplyGraceMs)) {
                if (acked - c->WindowAcked < share) {
                    late.push_back(c);
                    continue;
                }
                c->WindowStart = now;
                c->WindowAcked = acked;
            }
        }
        for (Connection* c : late) {
            if (c->Now == Connection::Stage::Head) {
                // A head begun and not finished in time gets 408; an idle connection just ends.
                if (c->HeadStarted) Tell(*c, RefusalText(408, ErrorBody(408, "request head too slow")));
                Close(*c);
            } else if (now - c->LastProgress >= mWriteTimeout) {
                mStallNote.Note(c->Address, now);
                Cut(*c, "the reader stalled", true);
            } else {
                const double seconds = std::chrono::duration<double>(now - c->ReplyStart).count();
                char rate[64];
                std::snprintf(rate, sizeof rate, ", %.0f bytes a second",
                              seconds > 0 ? static_cast<double>(c->Acked - c->ReplyAcked) / seconds : 0.0);
                mCutNote.Note(c->Address, now, rate);
                Cut(*c, "read too slowly", true);
            }
        }
    }

    // Ends a reply that cannot be written whole; `reset`: what the socket still holds is
    // dropped, not dripped out.
    void Cut(Connection& c, const char* why, bool reset) {
        if (reset) {
            const linger hard{1, 0};
            ::setsockopt(c.Socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        c.LogCut(why);
        Close(c);
    }

    void Close(Connection& c) {
        if (c.Now == Connection::Stage::Closed) return;
        Drop(c, "the connection closed");
        auto it = mAll.find(&c);
        if (it == mAll.end()) return;
        mClosed.push_back(std::move(it->second));
        mAll.erase(it);
    }

    void Drop(Connection& c, const char* why) {
        if (c.Now == Connection::Stage::Closed) return;
        c.LogCut(why);
        c.Io->Goodbye();
        ::shutdown(c.Socket, SHUT_RDWR);
        ::close(c.Socket);
        c.Now = Connection::Stage::Closed;
        if (!c.Uncounted) mServer.Uncount(c);
    }

    SocketServer& mServer;
    const HeadLimits& mLimits;
    int mPoll = -1;
    char mListenTag = 0;
    char mWakeTag = 0;
    std::chrono::milliseconds mWriteTimeout{5000};
    std::chrono::milliseconds mKeepAlive{5000};
    std::chrono::milliseconds mHeadTime{10000};
    std::unordered_map<Connection*, std::unique_ptr<Connection>> mAll;
    std::vector<std::unique_ptr<Connection>> mClosed;
    RateLimitedNote mRefusedNote{"refused ", " connection(s): too many open (the last from "};
    RateLimitedNote mEvictedNote{"closed ", " idle connection(s) to make room for new ones (the last from "};
    RateLimitedNote mBusyNote{"refused ", " request(s): every worker busy and the queue full (the last from "};
    RateLimitedNote mCutNote;
    RateLimitedNote mStallNote;
};

void SocketServer::Serve() {
    if (mListenSocket < 0) return;
    mWakeFd.store(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    int workers = mWorkerCount;
    if (workers <= 0) workers = static_cast<int>(std::max(8u, std::thread::hardware_concurrency() - 1));
    {
        std::lock_guard lock(mQueueMutex);
        mWorkersEnd = false;
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) threads.emplace_back([this] { WorkerMain(); });
    {
        Loop loop(*this);
        // The loop is in its own scope so that it closes every connection, and so before the
        // listening socket closes, after the workers let go of theirs.
        struct JoinWorkers {
            SocketServer& server;
            std::vector<std::thread>& threads;
            ~JoinWorkers() {
                {
                    std::lock_guard lock(server.mQueueMutex);
                    server.mWorkersEnd = true;
                    server.mQueued.clear();  // still owned by the loop, which closes them
                    server.mAnswered.clear();
                }
                server.mQueueReady.notify_all();
                for (auto& t : threads) t.join();
            }
        } join{*this, threads};
        loop.Run();
    }
    const int wake = mWakeFd.exchange(-1);
    ::close(wake);
    ::close(mListenSocket);
    mListenSocket = -1;
    mServing.store(false, std::memory_order_release);
}

void SocketServer::Stop() {
    mStopping.store(true, std::memory_order_release);
    svr_sock_ = INVALID_SOCKET;
    if (const int wake = mWakeFd.load(); wake >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
    }
}

void SocketServer::WorkerMain() {
    while (true) {
        Connection* c = nullptr;
        {
            std::unique_lock lock(mQueueMutex);
            mQueueReady.wait(lock, [this] { return mWorkersEnd || !mQueued.empty(); });
            if (mWorkersEnd) return;
            c = mQueued.front();
            mQueued.pop_front();
            c->Now = Connection::Stage::Answering;
        }
        Answer(*c);
        {
            std::lock_guard lock(mQueueMutex);
            if (mWorkersEnd) return;
            mAnswered.push_back(c);
        }
        if (const int wake = mWakeFd.load(); wake >= 0) {
            const std::uint64_t one = 1;
            (void)!::write(wake, &one, sizeof one);
        }
    }
}

std::optional<HeadRefusal> SocketServer::CheckHead(const std::string& text, Connection& connection) {
    RequestHead head;
    if (const char* refused = ReadRequestHead(text, mLimits, head)) return HeadRefusal{431, ErrorBody(431, refused)};
    if (!IsRequestLine(text)) return HeadRefusal{400, ErrorBody(400, "bad request line")};
    // One Host, and a real one: it becomes the host of the URLs in the reply.
    const auto hosts = head.Headers.count("host");
    if (hosts > 1) return HeadRefusal{400, ErrorBody(400, "more than one Host header")};
    if (hosts == 1 && !head.Header("host")->empty() && !IsValidHost(*head.Header("host"))) return HeadRefusal{400, ErrorBody(400, "bad Host header")};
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

void SocketServer::Answer(Connection& c) {
    while (true) {
        const std::size_t headLength = HeadLength(c.Buffer);
        if (headLength == 0) return;
        const bool wasEmpty = c.Output.Empty();
        bool keep = false;
        {
            ConnectionStream stream(c);
            if (auto refusal = CheckHead(c.Buffer.substr(0, headLength), c)) {
                const std::string head = c.Buffer.substr(0, std::min<std::size_t>(headLength, 512));
                const std::string requestLine = head.substr(0, head.find_first_of("\r\n"));
                // The query stays out of the log: it may hold a download token.
                Log::Info(EscapeControlCharacters(requestLine.substr(0, requestLine.find('?'))) + " " +
                          std::to_string(refusal->Status) + " (refused at the head, from " + c.Address + ")");
                const std::string reply = RefusalText(refusal->Status, refusal->Body);
                stream.write(reply.data(), reply.size());
            } else {
                tStream = &stream;
                bool closed = false;
                bool ok = false;
                try {
                    ok = process_request(stream, c.RequestsLeft <= 1, closed, nullptr);
                } catch (const std::exception& e) {
                    Log::Error("vr360-server: a request failed: " + EscapeControlCharacters(e.what()));
                }
                tStream = nullptr;
                keep = ok && !closed && c.RequestsLeft > 1 && !mStopping.load(std::memory_order_acquire);
            }
        }
        // The next request starts after this head, whatever of it the library read.
        c.Buffer.erase(0, headLength);
        if (!keep) c.CloseWhenWritten = true;
        else --c.RequestsLeft;
        if (wasEmpty) c.BeginWriting(Clock::now());
        // What the socket takes now goes at once; the loop writes the rest on readiness.
        if (!c.WriteSome() || !c.Output.Empty()) return;
        if (c.CloseWhenWritten) {
            // Ended here and now, not when the loop next looks: the client may connect again
            // at once, and must find its place under the caps free.
            Uncount(c);
            c.Uncounted = true;
            c.Io->Goodbye();
            ::shutdown(c.Socket, SHUT_RDWR);
            return;
        }
    }
}

bool SocketServer::SendFile(int fd, std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    ConnectionStream* stream = tStream;
    if (!stream || length == 0) return false;
    const SharedFile file = stream->Share(fd);
    return file && SendFile(file, offset, length, sink);
}

bool SocketServer::SendFile(const std::shared_ptr<const int>& file, std::size_t offset, std::size_t length,
                            httplib::DataSink& sink) {
    ConnectionStream* stream = tStream;
    if (!stream || !file || length == 0) return false;
    const std::size_t slice = std::min(length, kSendFileSliceBytes);
    stream->Owner().Output.AppendFile(file, offset, slice);
    // httplib counts the body through its sink; the stream takes these bytes as written and
    // never reads them. The pointer still covers `slice` bytes (zeros, in untouched .bss pages)
    // so that a miscount could only ever send zeros, not read past an object.
    static char sUnread[kSendFileSliceBytes];
    stream->TakeAsWritten(slice);
    return sink.write(sUnread, slice);
}

bool SocketServer::RequestIsSecure() {
    ConnectionStream* stream = tStream;
    return stream && stream->Owner().Io->Secure();
}

void SocketServer::LogWhenWritten(std::string line, std::int64_t bodyBytes, Clock::time_point start) {
    ConnectionStream* stream = tStream;
    if (!stream) {
        Log::Info(line + " " + std::to_string(bodyBytes) + " bytes");
        return;
    }
    Connection& c = stream->Owner();
    c.Logs.push_back(PendingLog{std::move(line), c.Output.Appended(), std::max<std::int64_t>(bodyBytes, 0), start});
}

}  // namespace vr360::server
