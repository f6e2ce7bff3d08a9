#pragma once
// SlowReader: a client of the server under test from `source` (127.0.0.x) that asks for
// `target` (with a small receive window unless `smallWindow` is false, so that the server's
// writes wait on this reader and not on loopback's large buffers) and then reads `bytesPerRead`
// every `period` on a thread of its own, keeping what arrives, until the server closes. A
// reader of 0 bytes a period never reads: a peer that stalls.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace vr360::test {

class SlowReader {
public:
    SlowReader(const std::string& source, int port, const std::string& target, std::size_t bytesPerRead,
               std::chrono::milliseconds period, bool smallWindow = true);
    ~SlowReader();
    SlowReader(const SlowReader&) = delete;
    SlowReader& operator=(const SlowReader&) = delete;

    bool Connected() const { return mConnected; }
    // The server closed (or reset) the connection.
    bool Closed() const { return mClosed.load(); }
    std::size_t Received() const { return mReceived.load(); }
    // What arrived: the reply's head and as much of its body as was read.
    std::string Text() const;

private:
    int mSocket = -1;
    bool mConnected = false;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mClosed{false};
    std::atomic<std::size_t> mReceived{0};
    mutable std::mutex mMutex;
    std::string mText;
    std::thread mThread;
};

}  // namespace vr360::test
