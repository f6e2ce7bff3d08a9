/*
 * Speaks HTTP over a plain socket so that the test decides when bytes leave the receive buffer.
 * The constructor connects and sends the request on the caller's thread; if that fails it returns
 * early, no thread starts and Connected() stays false. The thread then fills mText under the mutex
 * and reports count and end through atomics, so a test can watch it running. The destructor stops
 * and joins it before closing the socket.
 */
#include "support/SlowReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vr360::test {

SlowReader::SlowReader(const std::string& source, int port, const std::string& target, std::size_t bytesPerRead,
                       std::chrono::milliseconds period, bool smallWindow) {
    mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int window = 4096;  // before connecting, so that the window stays small
    if (smallWindow) ::setsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in local{};
    // The port stays 0, so the system picks a free one and only the source address is fixed.
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(mSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(mSocket, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0)
        return;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(mSocket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return;
    mConnected = true;
    mThread = std::thread([this, bytesPerRead, period] {
        std::vector<char> buffer(std::max<std::size_t>(bytesPerRead, 1));
        while (!mStop.load()) {
            // Taken before the read, so the time the read takes counts towards the period.
            const auto next = std::chrono::steady_clock::now() + period;
            if (bytesPerRead == 0) {
                // Reads nothing; only looks whether the server closed or reset the connection.
                pollfd p{mSocket, POLLRDHUP, 0};
                // Looking with recv would drain the window and the peer would no longer be
                // stalled.
                if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                    mClosed.store(true);
                    return;
                }
            } else {
                // Without blocking, since a thread waiting in recv would not see mStop.
                const ssize_t n = ::recv(mSocket, buffer.data(), bytesPerRead, MSG_DONTWAIT);
                // 0 is an orderly close; EAGAIN only means that nothing has arrived yet.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    mClosed.store(true);
                    return;
                }
                if (n > 0) {
                    std::lock_guard lock(mMutex);
                    // Stored before the count grows, so Text() holds at least as many bytes as
                    // Received() last told.
                    mText.append(buffer.data(), static_cast<std::size_t>(n));
                    mReceived += static_cast<std::size_t>(n);
                }
            }
            // In short naps, so that the reader ends soon when told to.
            while (!mStop.load() && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    next - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
        }
    });
}

SlowReader::~SlowReader() {
    mStop.store(true);
    if (mThread.joinable()) mThread.join();
    if (mSocket >= 0) ::close(mSocket);
}

std::string SlowReader::Text() const {
    std::lock_guard lock(mMutex);
    return mText;
}

}  // namespace vr360::test
