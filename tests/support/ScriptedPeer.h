#pragma once
// ScriptedPeer: a loopback TCP peer for fault tests that answers each HTTP request with whatever
// bytes a test scripts, not only what an HTTP library would send: a garbage status line, bad
// chunk sizes, conflicting Content-Length headers, a body cut part way, a body dripped one byte
// at a time, or nothing at all (accept and never answer). It may listen on another loopback
// address (127.0.0.2 stands in for "another host").
//
// Each connection is served on its own thread: the request head is read, the reply for its
// target (path and query) is chosen (SetReplyFor, else SetReply) and played, and the connection
// is closed. Stopping (the destructor) ends drips and silent waits promptly.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vr360::test {

class ScriptedPeer {
public:
    struct Reply {
        enum class Mode {
            Whole,   // send Bytes, then close
            Cut,     // send the first CutAt bytes of Bytes, then close
            Drip,    // send Head at once, then the rest one byte every DripInterval
            Silent,  // send nothing; keep the connection open until the client or the peer goes
        };
        Mode How = Mode::Whole;
        std::string Bytes;       // the whole reply as it goes on the wire
        std::size_t CutAt = 0;
        std::size_t HeadBytes = 0;  // for Drip: how many bytes go at once
        std::chrono::milliseconds DripInterval{1000};
    };

    // A well-formed reply with a Content-Length (extra header lines as "Name: value").
    static std::string Http(int status, const std::string& body, const std::vector<std::string>& headers = {},
                            const std::string& contentType = "application/json");
    static Reply Whole(std::string bytes);
    // A 200 reply with `body` whose connection closes after `fraction` of the body.
    static Reply CutBody(const std::string& body, double fraction, const std::string& contentType = "application/json");
    // A 200 reply whose head goes at once and whose body drips one byte per `interval`.
    static Reply DripBody(const std::string& body, std::chrono::milliseconds interval,
                          const std::string& contentType = "application/json");
    static Reply Silent();

    explicit ScriptedPeer(const std::string& address = "127.0.0.1");
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    void SetReply(Reply reply);
    void SetReplyFor(const std::string& target, Reply reply);

    int Port() const { return mPort; }
    // "http://ADDRESS:PORT/".
    std::string BaseUrl() const;
    // Request targets in arrival order.
    std::vector<std::string> Targets() const;
    std::size_t RequestCount() const;
    // Connections the client closed while a drip or a silent wait still had them.
    std::atomic<int> ClientsGone{0};

private:
    void Accept();
    void Serve(int fd);
    Reply ReplyFor(const std::string& target);
    // Sleeps up to `time`; false once the peer stops or the client closed `fd`.
    bool Wait(int fd, std::chrono::milliseconds time);

    std::string mAddress;
    int mListenFd = -1;
    int mPort = 0;
    std::atomic<bool> mStopping{false};
    std::thread mAcceptThread;
    mutable std::mutex mMutex;
    Reply mReply;
    std::map<std::string, Reply> mReplies;
    std::vector<std::string> mTargets;
    std::vector<std::thread> mConnections;
};

}  // namespace vr360::test
