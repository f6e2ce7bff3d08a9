// vr360-bench-slowread PORT TARGET BYTES_PER_SECOND
// One honest slow download: a GET of TARGET from 127.0.0.1:PORT with a small receive buffer
// (as a slow link has, so that the server's writes wait on the reader and not on loopback's
// large buffers), read at BYTES_PER_SECOND in reads ten times a second until the server ends
// the reply or closes. Prints "body_bytes content_length seconds". Loopback only, bounded
// (ten minutes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4 || argv[2][0] != '/') {
        std::fprintf(stderr, "usage: vr360-bench-slowread PORT TARGET BYTES_PER_SECOND\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const long rate = std::clamp(std::atol(argv[3]), 1000L, 100000000L);
    if (port <= 0 || port > 65535) return 2;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int window = 16 * 1024;  // before connecting, so that the window stays small
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    const std::string request = std::string("GET ") + argv[2] + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return 1;
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::minutes(10);
    const std::size_t perRead = static_cast<std::size_t>(rate / 10);
    std::vector<char> buffer(perRead);
    std::string head;
    bool inBody = false;
    long long length = -1;
    long long body = 0;
    auto next = start;
    while (std::chrono::steady_clock::now() < limit && (length < 0 || body < length)) {
        next += std::chrono::milliseconds(100);
        std::size_t taken = 0;
        while (taken < perRead) {  // this tenth of a second's share, as it arrives
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()).count());
            pollfd p{s, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
            const ssize_t n = ::recv(s, buffer.data(), perRead - taken, 0);
            if (n <= 0) goto done;
            taken += static_cast<std::size_t>(n);
            if (inBody) {
                body += n;
                continue;
            }
            head.append(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            inBody = true;
            body = static_cast<long long>(head.size() - end - 4);
            const std::size_t at = head.find("Content-Length: ");
            if (at != std::string::npos && at < end) length = std::atoll(head.c_str() + at + 16);
        }
        std::this_thread::sleep_until(next);
    }
done:
    ::close(s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld %lld %.3f\n", body, length, seconds);
    return 0;
}
