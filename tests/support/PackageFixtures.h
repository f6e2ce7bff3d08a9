#pragma once
// Test pieces for installs: real zip archives written with libzip (hostile names, symbolic
// links and encrypted entries included), byte patches that turn them into what no honest tool
// writes (duplicate or non-UTF-8 names, lying sizes, unknown methods, bad data), and CuttingServer, a loopback HTTP server that promises a body and closes
// the connection part way through it, as a dropped line does.

#include <atomic>
#include <cstddef>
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
    bool store = false;      // no compression
    bool encrypted = false;  // AES-256 with a password
};

// `n` bytes that do not compress, the same for the same `seed`: package and movie payloads.
std::string RandomBytes(std::size_t n, unsigned seed);

// Writes `entries` as a zip at `path` (names go in exactly as given). Throws on failure (also
// when libzip cannot encrypt).
void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// Byte patches of a zip written by WriteZip, in its local and central headers alike.
// Replaces every occurrence of `from` by `to` (the same length), e.g. a name by another one.
void ReplaceInZip(const std::filesystem::path& path, const std::string& from, const std::string& to);
// Sets the compression method of every entry.
void SetZipMethod(const std::filesystem::path& path, std::uint16_t method);
// Sets the uncompressed size of every entry (a zip of one entry: the headers then lie).
void SetZipSize(const std::filesystem::path& path, std::uint32_t size);
// Flips a byte in the middle of the data of the entry `name` (its checksum then fails).
void CorruptZipData(const std::filesystem::path& path, const std::string& name);
// Keeps the first `fraction` of the file.
void TruncateFile(const std::filesystem::path& path, double fraction);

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
