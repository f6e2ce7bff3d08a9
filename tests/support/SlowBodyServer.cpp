/*
 * Streams a zero-filled body of a chosen size from a background thread, pausing before each piece.
 * The body is generated from one shared 16 KiB block, so its size costs no memory. The flag for a
 * departed client is set on an httplib thread and read by the test, hence atomic.
 */
#include "support/SlowBodyServer.h"

#include <chrono>

#include <httplib.h>

namespace vr360::test {

SlowBodyServer::SlowBodyServer(std::uint64_t totalBytes) : mServer(std::make_unique<httplib::Server>()) {
    mServer->Get(".*", [this, totalBytes](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(static_cast<std::size_t>(totalBytes), "application/octet-stream",
                                 [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     static const std::string kZeros(16 * 1024, '\0');
                                     (void)offset;
                                     std::this_thread::sleep_for(std::chrono::milliseconds(4));
                                     // `length` is what remains of the body, so the last piece
                                     // never overruns: 20,000 bytes go as 16,384 and 3,616.
                                     const std::size_t n = std::min(length, kZeros.size());
                                     if (!sink.write(kZeros.data(), n)) {
                                         Stopped = true;
                                         return false;
                                     }
                                     return true;
                                 },
                                 [this](bool success) {
                                     // Catches a transfer that ended early without a failed write
                                     // in the provider.
                                     if (!success) Stopped = true;
                                 });
    });
    mPort = mServer->bind_to_any_port("127.0.0.1");
    mThread = std::thread([this] { mServer->listen_after_bind(); });
}

SlowBodyServer::~SlowBodyServer() {
    mServer->stop();
    if (mThread.joinable()) mThread.join();
}

std::string SlowBodyServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

}  // namespace vr360::test
