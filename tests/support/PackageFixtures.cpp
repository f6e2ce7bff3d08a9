/*
 * Builds zip archives for install tests and then damages them on disk, and serves a download that
 * stops early. WriteZip produces a well-formed archive through libzip; the patch functions read
 * the whole file into memory, change bytes at fixed header offsets or at matches of a text, and
 * write it back, so they run after WriteZip has closed the archive. CuttingServer is separate: its
 * constructor listens and starts one thread, which handles connections one after another until the
 * destructor sets the stop flag and joins it.
 */
#include "support/PackageFixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace vr360::test {

std::string RandomBytes(std::size_t n, unsigned seed) {
    // The standard fixes the output sequence of mt19937, so a seed gives the same bytes with any
    // standard library.
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE drops the entries of an archive already at this path, so a test can write the
    // same file again.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed for " + path.string());
    for (const ZipEntry& entry : entries) {
        zip_int64_t index;
        if (entry.kind == ZipEntry::Kind::Directory) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The final 0 leaves the buffer with the caller: libzip keeps a pointer into
            // entry.data and reads it in zip_close, so `entries` must stay unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // A successful zip_file_add takes over the source; after a failure it still belongs to
            // this function.
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) throw std::runtime_error("cannot add " + entry.name + ": " + zip_strerror(archive));
        const auto at = static_cast<zip_uint64_t>(index);
        if (entry.store) zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
        if (entry.kind == ZipEntry::Kind::Symlink) {
            // Unix keeps the file mode in the upper 16 bits of the external attributes. S_IFLNK
            // there makes the entry a symbolic link, and entry.data is then the link's target.
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
        // A libzip built without cryptography refuses this call. The archive is then discarded, so
        // nothing is written to `path`.
        if (entry.encrypted && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret") != 0) {
            zip_discard(archive);
            throw std::runtime_error("libzip cannot encrypt here");
        }
    }
    // The file is written only here, and errors in reading the sources or writing the disk show up
    // here too.
    if (zip_close(archive) != 0) throw std::runtime_error(std::string("zip_close failed: ") + zip_strerror(archive));
}

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
const std::string kLocalHeader("PK\x03\x04", 4);
const std::string kCentralHeader("PK\x01\x02", 4);

// Writes `value` little-endian (as zip is) at `offset` past every header with `signature`.
template <typename T>
void PatchHeaders(std::string& bytes, const std::string& signature, std::size_t offset, T value) {
    for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
        // A field that would reach past the end of the file is left alone, and since later matches
        // lie further on, the search ends.
        if (at + offset + sizeof(T) > bytes.size()) break;
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[at + offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Zip numbers are little-endian. The casts to unsigned bytes come first because a plain char may
// be signed, and a byte such as 0xFF would otherwise spread its sign over the upper half.
std::uint16_t Read16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

void ReplaceInZip(const std::filesystem::path& path, const std::string& from, const std::string& to) {
    // Headers store name lengths and the central directory stores offsets. A text of another
    // length would shift what follows and break these, so only equal lengths are accepted.
    if (from.size() != to.size()) throw std::runtime_error("ReplaceInZip needs texts of one length");
    std::string bytes = ReadFile(path);
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
    }
    WriteFile(path, bytes);
}

void SetZipMethod(const std::filesystem::path& path, std::uint16_t method) {
    std::string bytes = ReadFile(path);
    // The method lies at offset 8 of a local header but at 10 of a central one, which has an
    // additional two-byte version field near its start. The sizes in SetZipSize differ by the same
    // two bytes.
    PatchHeaders(bytes, kLocalHeader, 8, method);
    PatchHeaders(bytes, kCentralHeader, 10, method);
    WriteFile(path, bytes);
}

void SetZipSize(const std::filesystem::path& path, std::uint32_t size) {
    std::string bytes = ReadFile(path);
    PatchHeaders(bytes, kLocalHeader, 22, size);
    PatchHeaders(bytes, kCentralHeader, 24, size);
    WriteFile(path, bytes);
}

void CorruptZipData(const std::filesystem::path& path, const std::string& name) {
    std::string bytes = ReadFile(path);
    for (std::size_t at = bytes.find(kLocalHeader); at != std::string::npos; at = bytes.find(kLocalHeader, at + 4)) {
        // In a local header the name length is at 26, the extra-field length at 28, and the name
        // itself starts at 30, followed by the extra field and then the data.
        const std::uint16_t nameLength = Read16(bytes, at + 26);
        const std::uint16_t extraLength = Read16(bytes, at + 28);
        // The comparison covers the whole stored name, so "a" does not match an entry called "ab".
        if (bytes.compare(at + 30, nameLength, name) != 0) continue;
        const std::uint32_t compressed = static_cast<std::uint32_t>(Read16(bytes, at + 18)) | static_cast<std::uint32_t>(Read16(bytes, at + 20)) << 16;
        const std::size_t data = at + 30 + nameLength + extraLength;
        // XOR with a non-zero value is certain to change the byte. With a 5-byte name, no extra
        // field and 100 compressed bytes, the data starts at `at` + 35 and the byte changed is 50
        // further on. The sizes in the headers stay as they were.
        bytes[data + compressed / 2] = static_cast<char>(bytes[data + compressed / 2] ^ 0x5A);
        WriteFile(path, bytes);
        return;
    }
    throw std::runtime_error("no entry " + name + " to corrupt");
}

void TruncateFile(const std::filesystem::path& path, double fraction) {
    const std::string bytes = ReadFile(path);
    // The length is rounded down: 0.5 of 1001 bytes keeps 500. Cutting the end of a zip removes
    // its central directory first.
    WriteFile(path, bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction)));
}

// The port is left at 0 in the address, so the system picks a free one. The thread starts last,
// once the socket and the port it belongs to are set.
CuttingServer::CuttingServer(std::uint64_t totalBytes, std::uint64_t cutAtBytes) : mTotal(totalBytes), mCutAt(cutAtBytes) {
    mListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(mListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(mListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(mListenFd, 8) != 0) {
        throw std::runtime_error("CuttingServer cannot listen");
    }
    // Only after bind can the port chosen by the system be read back.
    socklen_t length = sizeof address;
    ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { Serve(); });
}

CuttingServer::~CuttingServer() {
    // The flag has to be set before the join, or Serve would not return; the socket is closed
    // after it, so the thread does not poll a closed descriptor.
    mStopping = true;
    mThread.join();
    ::close(mListenFd);
}

std::string CuttingServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

void CuttingServer::Serve() {
    while (!mStopping) {
        pollfd waiting{mListenFd, POLLIN, 0};
        // The 50 ms limit lets an idle loop notice mStopping soon.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // Counts accepted connections, including one whose client closed before its request was
        // complete.
        ++Requests;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(mTotal) + "\r\nConnection: close\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string block(16 * 1024, 'x');
        std::uint64_t sent = 0;
        while (sent < mCutAt) {
            // The last block is shortened to end exactly at the cut. For a cut at 40000 bytes,
            // full sends are 16384, 16384 and 7232.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), mCutAt - sent));
            // MSG_NOSIGNAL turns a write to a client that has gone into an error, which ends the
            // loop, instead of a SIGPIPE that would kill the test program.
            const ssize_t put = ::send(fd, block.data(), n, MSG_NOSIGNAL);
            if (put <= 0) break;
            sent += static_cast<std::uint64_t>(put);
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

}  // namespace vr360::test
