#pragma once
// Test pieces for installs: real zip archives written with libzip (hostile names and symbolic
// links included), and CuttingServer, a loopback HTTP server that promises a body and closes
// the connection part way through it, as a dropped line does.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vr360::test {

struct ZipEntry {
    enum class Kind { File, Directory, Symlink };
    std::string name;
    std::string data;
    Kind kind = Kind::File;
    bool store = false;  // no compression
};

// Writes `entries` as a zip at `path` (names go in exactly as given). Throws on failure.
void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// Answers every request with 200 and a Content-Length of TotalBytes, sends the first CutAtBytes
// of the body (bytes 'x') and closes the connection.
class CuttingServer {
public:
    CuttingServer(std::uint64_t totalBytes, std::uint64_t cutAtBytes);
    ~CuttingServer();
    CuttingServer(const CuttingServer&) = delete;
    CuttingServer& operator=(const CuttingServer&) = delete;

    int Port() const { return mPort; }
    std::string BaseUrl() const;
    std::atomic<int> Requests{0};

private:
    void Serve();

    std::uint64_t mTotal;
    std::uint64_t mCutAt;
    int mListenFd = -1;
    int mPort = 0;
    std::atomic<bool> mStopping{false};
    std::thread mThread;
};

}  // namespace vr360::test
