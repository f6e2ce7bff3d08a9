/*
 * An HTTP server whose replies a test scripts, down to cutting, dripping or withholding them. One
 * thread accepts connections and starts a further thread for each, which reads a request head,
 * asks ReplyFor for the answer and plays it in the reply's mode. mMutex guards the replies, the
 * recorded targets and the list of threads, while sending happens outside it. The loops poll in
 * short slices and check mStopping, which is what lets the destructor join the threads.
 */
#include "support/ScriptedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vr360::test {

namespace {

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// A send may take only part of the data, so the loop goes on with the rest. False means that the
// client can no longer be written to; MSG_NOSIGNAL keeps that from raising SIGPIPE.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

// Each entry of `headers` is a full "Name: value" line without its line end. An empty content type
// leaves that header out, and the length is that of the body passed in.
std::string ScriptedPeer::Http(int status, const std::string& body, const std::vector<std::string>& headers,
                               const std::string& contentType) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    if (!contentType.empty()) head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    for (const std::string& line : headers) head += line + "\r\n";
    return head + "Connection: close\r\n\r\n" + body;
}

ScriptedPeer::Reply ScriptedPeer::Whole(std::string bytes) {
    Reply reply;
    reply.Bytes = std::move(bytes);
    return reply;
}

ScriptedPeer::Reply ScriptedPeer::CutBody(const std::string& body, double fraction, const std::string& contentType) {
    Reply reply;
    reply.How = Reply::Mode::Cut;
    reply.Bytes = Http(200, body, {}, contentType);
    // The cut counts from the start of the reply, so the head goes out whole with its full
    // Content-Length. With a head of 100 bytes, a body of 1000 and a fraction of 0.25 it falls at
    // 350.
    reply.CutAt = reply.Bytes.size() - body.size() + static_cast<std::size_t>(static_cast<double>(body.size()) * fraction);
    return reply;
}

ScriptedPeer::Reply ScriptedPeer::DripBody(const std::string& body, std::chrono::milliseconds interval,
                                           const std::string& contentType) {
    Reply reply;
    reply.How = Reply::Mode::Drip;
    reply.Bytes = Http(200, body, {}, contentType);
    // Marks where the body starts, so that Serve can send the head at once and slow down only what
    // follows.
    reply.HeadBytes = reply.Bytes.size() - body.size();
    reply.DripInterval = interval;
    return reply;
}

ScriptedPeer::Reply ScriptedPeer::Silent() {
    Reply reply;
    reply.How = Reply::Mode::Silent;
    return reply;
}

ScriptedPeer::ScriptedPeer(const std::string& address) : mAddress(address) {
    mListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    if (mListenFd < 0 || ::inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1) {
        throw std::runtime_error("ScriptedPeer: no socket for " + address);
    }
    const int one = 1;
    ::setsockopt(mListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(mListenFd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 || ::listen(mListenFd, 64) != 0) {
        ::close(mListenFd);
        throw std::runtime_error("ScriptedPeer cannot listen on " + address);
    }
    socklen_t length = sizeof bound;
    ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    mPort = ntohs(bound.sin_port);
    // Until a test sets something else, requests get this empty JSON object. It must be in place
    // before the thread starts, as a client could connect right away.
    mReply = Whole(Http(200, "{}"));
    mAcceptThread = std::thread([this] { Accept(); });
}

ScriptedPeer::~ScriptedPeer() {
    mStopping = true;
    // Joining the accepting thread first ensures that no connection is added to the list
    // afterwards.
    mAcceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mMutex);
        // The threads are moved out under the lock but joined after it is released: a connection
        // may still need mMutex in ReplyFor, and waiting for it with the lock held would deadlock.
        connections.swap(mConnections);
    }
    for (std::thread& t : connections) t.join();
    ::close(mListenFd);
}

std::string ScriptedPeer::BaseUrl() const { return "http://" + mAddress + ":" + std::to_string(mPort) + "/"; }

// Takes effect for requests answered from now on. A connection already being served works on its
// own copy.
void ScriptedPeer::SetReply(Reply reply) {
    std::lock_guard lock(mMutex);
    mReply = std::move(reply);
}

void ScriptedPeer::SetReplyFor(const std::string& target, Reply reply) {
    std::lock_guard lock(mMutex);
    mReplies[target] = std::move(reply);
}

std::vector<std::string> ScriptedPeer::Targets() const {
    std::lock_guard lock(mMutex);
    return mTargets;
}

std::size_t ScriptedPeer::RequestCount() const {
    std::lock_guard lock(mMutex);
    return mTargets.size();
}

// Recording the target and choosing the reply share one lock, so a test that sees a target knows
// its reply was already chosen. For "/a?x=1" the order is a reply set for "/a?x=1", one for "/a",
// then the default.
ScriptedPeer::Reply ScriptedPeer::ReplyFor(const std::string& target) {
    std::lock_guard lock(mMutex);
    mTargets.push_back(target);
    // A reply set for the path alone also answers it with any query.
    auto it = mReplies.find(target);
    if (it == mReplies.end()) it = mReplies.find(target.substr(0, target.find('?')));
    return it != mReplies.end() ? it->second : mReply;
}

void ScriptedPeer::Accept() {
    while (!mStopping) {
        pollfd waiting{mListenFd, POLLIN, 0};
        // Wakes after at most 20 ms without a client, to look at mStopping again.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mMutex);
        mConnections.emplace_back([this, fd] { Serve(fd); });
    }
}

// Sleeps while watching the client. True means that the time passed with the client still
// connected; false means that it left or that this peer is stopping, and the caller should give
// up.
bool ScriptedPeer::Wait(int fd, std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (!mStopping) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd client{fd, POLLIN, 0};
        if (::poll(&client, 1, static_cast<int>(std::min<long>(left.count(), 20))) > 0) {
            char byte;
            // A readable socket that yields 0 bytes has been closed by the client. MSG_PEEK leaves
            // a real byte in place for the read below.
            if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
                ++ClientsGone;
                return false;
            }
            // More request bytes: a client that sends a body or a second request; read them.
            char buffer[4096];
            // Without reading these bytes away, poll would return at once on each pass and the
            // loop would spin. An error here counts as a client that has gone.
            if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) < 0) {
                ++ClientsGone;
                return false;
            }
        }
    }
    return false;
}

void ScriptedPeer::Serve(int fd) {
    std::string request;
    char buffer[4096];
    while (!mStopping && request.find("\r\n\r\n") == std::string::npos) {
        pollfd client{fd, POLLIN, 0};
        if (::poll(&client, 1, 20) <= 0) continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // The client left, or the peer is stopping, before the head was complete. Nothing is recorded
    // or sent then.
    if (request.find("\r\n\r\n") == std::string::npos) {
        ::close(fd);
        return;
    }
    // "GET /path?query HTTP/1.1"
    const std::size_t first = request.find(' ');
    // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4 on, "/a?b=1".
    const std::size_t second = request.find(' ', first + 1);
    const std::string target = first == std::string::npos ? std::string() : request.substr(first + 1, second - first - 1);
    const Reply reply = ReplyFor(target);
    switch (reply.How) {
        case Reply::Mode::Whole: SendAll(fd, reply.Bytes.data(), reply.Bytes.size()); break;
        // A cut beyond the end sends the whole reply.
        case Reply::Mode::Cut: SendAll(fd, reply.Bytes.data(), std::min(reply.CutAt, reply.Bytes.size())); break;
        case Reply::Mode::Drip: {
            if (!SendAll(fd, reply.Bytes.data(), reply.HeadBytes)) break;
            for (std::size_t i = reply.HeadBytes; i < reply.Bytes.size(); ++i) {
                // The interval comes before each byte, so 50 body bytes at 100 ms take about 5 s.
                // A client that leaves ends the drip at the next wait or send.
                if (!Wait(fd, reply.DripInterval) || !SendAll(fd, reply.Bytes.data() + i, 1)) break;
            }
            break;
        }
        case Reply::Mode::Silent:
            // Holds the connection open without a byte until the client leaves or the peer stops;
            // the 100 ms is only the length of one round.
            while (Wait(fd, std::chrono::milliseconds(100))) {
            }
            break;
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace vr360::test
