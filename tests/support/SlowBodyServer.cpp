/*
 * Feeds a GET reply from a content provider that sleeps before each write, which sets the pace of
 * the body. The constructor registers the handler and binds the port before it starts the
 * listening thread, so BaseUrl() holds as soon as the object exists. The providers run on the
 * server's side and report a lost client through the atomic Stopped, which the test may read
 * meanwhile. The destructor stops the server and then joins the thread.
 */
#include "support/SlowBodyServer.h"

#include <chrono>

#include <httplib.h>

namespace vr360::test {

SlowBodyServer::SlowBodyServer(std::uint64_t totalBytes, bool withLength) : mServer(std::make_unique<httplib::Server>()) {
    mServer->Get(".*", [this, totalBytes, withLength](const httplib::Request&, httplib::Response& res) {
        // 16 KB a few milliseconds apart, up to `length` of what is left.
        auto piece = [this](std::size_t length, httplib::DataSink& sink) {
            static const std::string kZeros(16 * 1024, '\0');
            // The default body of 32 MiB makes 2048 pieces of 16 KiB, so at 4 ms each it takes at
            // least about 8 seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            const std::size_t n = std::min(length, kZeros.size());
            if (!sink.write(kZeros.data(), n)) {
                Stopped = true;
                return false;
            }
            return true;
        };
        auto ended = [this](bool success) {
            if (!success) Stopped = true;
        };
        if (!withLength) {
            // One counter per request, shared because the provider may be copied and cannot change
            // its own captures.
            auto sent = std::make_shared<std::uint64_t>(0);
            res.set_chunked_content_provider("application/octet-stream",
                                             [piece, sent, totalBytes](std::size_t, httplib::DataSink& sink) {
                                                 if (*sent >= totalBytes) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // For 40'000 bytes the pieces are 16'384, 16'384 and
                                                 // 7'232; the call after that ends the body.
                                                 const std::size_t n = static_cast<std::size_t>(
                                                     std::min<std::uint64_t>(16 * 1024, totalBytes - *sent));
                                                 *sent += n;
                                                 return piece(n, sink);
                                             },
                                             ended);
            return;
        }
        res.set_content_provider(static_cast<std::size_t>(totalBytes), "application/octet-stream",
                                 [piece](std::size_t, std::size_t length, httplib::DataSink& sink) { return piece(length, sink); },
                                 ended);
    });
    mPort = mServer->bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server stops, hence the thread.
    mThread = std::thread([this] { mServer->listen_after_bind(); });
}

SlowBodyServer::~SlowBodyServer() {
    // Must come before the join, which waits for the listening call to return.
    mServer->stop();
    if (mThread.joinable()) mThread.join();
}

std::string SlowBodyServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

}  // namespace vr360::test
