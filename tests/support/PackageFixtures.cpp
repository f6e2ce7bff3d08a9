#include "support/PackageFixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <stdexcept>

namespace vr360::test {

void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed for " + path.string());
    for (const ZipEntry& entry : entries) {
        zip_int64_t index;
        if (entry.kind == ZipEntry::Kind::Directory) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) throw std::runtime_error("cannot add " + entry.name + ": " + zip_strerror(archive));
        const auto at = static_cast<zip_uint64_t>(index);
        if (entry.store) zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
        if (entry.kind == ZipEntry::Kind::Symlink) {
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    if (zip_close(archive) != 0) throw std::runtime_error(std::string("zip_close failed: ") + zip_strerror(archive));
}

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
    socklen_t length = sizeof address;
    ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { Serve(); });
}

CuttingServer::~CuttingServer() {
    mStopping = true;
    mThread.join();
    ::close(mListenFd);
}

std::string CuttingServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

void CuttingServer::Serve() {
    while (!mStopping) {
        pollfd waiting{mListenFd, POLLIN, 0};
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
        ++Requests;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(mTotal) + "\r\nConnection: close\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string block(16 * 1024, 'x');
        std::uint64_t sent = 0;
        while (sent < mCutAt) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), mCutAt - sent));
            const ssize_t put = ::send(fd, block.data(), n, MSG_NOSIGNAL);
            if (put <= 0) break;
            sent += static_cast<std::uint64_t>(put);
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

}  // namespace vr360::test
