/*
 * Serves the body through httplib content providers, which the library calls again with a growing
 * offset until the reply is complete. Both reply forms share one send step, which waits at the
 * mark by polling the atomic flags that Release() and the destructor set.
 */
#include "support/HeldBackServer.h"

#include <chrono>

#include <httplib.h>

namespace vr360::test {

HeldBackServer::HeldBackServer(std::string body, std::uint64_t mark, bool withLength)
    : mBody(std::move(body)), mMark(mark), mServer(std::make_unique<httplib::Server>()) {
    mServer->Get(".*", [this, withLength](const httplib::Request&, httplib::Response& res) {
        // Up to 64 KB from `offset`, stopping at the mark until it is released; false once the
        // server stops or the reader went away.
        auto send = [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset >= mBody.size()) return true;
            if (!mReleased && offset >= mMark) {
                ++mHolding;
                while (!mReleased && !mStopping && sink.is_writable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // The count drops before the stop check, so Holding() goes back to false whichever
                // way the wait ended.
                --mHolding;
                if (mStopping) return false;
            }
            std::size_t n = std::min<std::size_t>({length, 64 * 1024, mBody.size() - offset});
            // Ends a piece exactly at the mark, so the next call starts there and waits: with a
            // mark of 100000 the pieces are 65536 and 34464 bytes.
            if (!mReleased && offset < mMark) n = std::min<std::size_t>(n, mMark - offset);
            return sink.write(mBody.data() + offset, n);
        };
        if (withLength) {
            res.set_content_provider(mBody.size(), "application/octet-stream",
                                     [send](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         return send(offset, length, sink);
                                     });
            return;
        }
        // Without a total length httplib cannot tell the end, so the provider must call done()
        // itself.
        res.set_chunked_content_provider("application/octet-stream", [this, send](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= mBody.size()) {
                sink.done();
                return true;
            }
            return send(offset, mBody.size() - offset, sink);
        });
    });
    // Binding before the thread starts means the port is known when the constructor returns.
    mPort = mServer->bind_to_any_port("127.0.0.1");
    mThread = std::thread([this] { mServer->listen_after_bind(); });
}

HeldBackServer::~HeldBackServer() {
    // Set before stop() and join(): a provider still waiting at the mark would otherwise keep the
    // server thread from ending.
    mStopping = true;
    mServer->stop();
    if (mThread.joinable()) mThread.join();
}

std::string HeldBackServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

}  // namespace vr360::test
