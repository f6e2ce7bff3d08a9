#pragma once
// A loopback HTTP server whose every GET answers 200 with a Content-Length of TotalBytes and
// sends the body slowly (16 KB every few milliseconds), so that a download stays in progress for
// seconds without the disk having to hold a large file. Without a length (`withLength` false)
// the body is sent chunked, and its size is known only at its end. Stopped tells that a client
// went away.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace vr360::test {

class SlowBodyServer {
public:
    explicit SlowBodyServer(std::uint64_t totalBytes = 32ull * 1024 * 1024, bool withLength = true);
    ~SlowBodyServer();
    SlowBodyServer(const SlowBodyServer&) = delete;
    SlowBodyServer& operator=(const SlowBodyServer&) = delete;

    // "http://127.0.0.1:PORT/".
    std::string BaseUrl() const;
    // Set when a client closed its connection before the body's end.
    std::atomic<bool> Stopped{false};

private:
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    int mPort = 0;
};

}  // namespace vr360::test
