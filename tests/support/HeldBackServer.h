#pragma once
// A loopback HTTP server for one file whose bytes past a mark are held back: every GET (ranges
// included) is answered at once up to the mark, then waits there until Release() lets the rest
// go, as a network that stalls mid-stream does. With `withLength` false the file goes chunked,
// without a length or ranges, so that the reader learns its size only at its end. Holding()
// tells that a reply is waiting at the mark now.
//
// Threads: the server answers on threads of its own; every member may be called from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace vr360::test {

class HeldBackServer {
public:
    HeldBackServer(std::string body, std::uint64_t mark, bool withLength = true);
    ~HeldBackServer();
    HeldBackServer(const HeldBackServer&) = delete;
    HeldBackServer& operator=(const HeldBackServer&) = delete;

    // "http://127.0.0.1:PORT/" (any path names the file).
    std::string BaseUrl() const;
    bool Holding() const { return mHolding > 0; }
    void Release() { mReleased = true; }

private:
    std::string mBody;
    std::uint64_t mMark;
    std::atomic<bool> mReleased{false};
    std::atomic<bool> mStopping{false};
    std::atomic<int> mHolding{0};
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    int mPort = 0;
};

}  // namespace vr360::test
