/*
 * Serves file reads one at a time, in the order submitted, from a queue that a single thread
 * empties. Submit queues a transfer and wakes the thread, which turns the URL into a path, opens
 * it through the file store, hands the bytes to the transfer's callbacks and then completes it.
 * The queue and the stop flag share one mutex, which is not held while callbacks run. Destruction
 * sets the flag, and whatever is still queued completes with an error instead of being read.
 */
#include "engine/net/LocalFileReader.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/Log.h"
#include "engine/storage/FileStore.h"

namespace vr360 {
namespace {

// One buffer of this size serves a whole read, so a large file needs no more memory than a small
// one, and an abort is noticed between pieces.
constexpr std::size_t kPieceBytes = 64 * 1024;

struct Read {
    HttpTransfer transfer;
    std::shared_ptr<HttpTransferHandle> handle;
};

// A completion that throws is logged and goes no further: an exception leaving the reader thread's
// function would end the process.
void Finish(HttpTransfer& transfer, long status, const std::string& error) {
    if (!transfer.OnDone) return;
    try {
        transfer.OnDone(status, error);
    } catch (...) {
        Log::Error("LocalFileReader: completion failed");
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the whole file in pieces; returns the completion's status and error.
std::pair<long, std::string> ReadFile(Read& read) {
    HttpTransfer& t = read.transfer;
    std::string error;
    const std::optional<std::string> path = LocalFileReader::PathOfUrl(t.Url, error);
    if (!path) return {0, error};
    // Through the file store: an installed package's files keep their bytes there.
    std::error_code ec;
    std::unique_ptr<StoredFileReader> file = StoredFiles().Open(*path, ec);
    if (!file) {
        if (ec == std::errc::is_a_directory) return {0, "cannot read " + *path + ": not a file"};
        return {0, "cannot open " + *path + ": " + ec.message()};
    }
    // The size at opening is what OnHeaders and OnProgress report. A limit of 0 means no limit; a
    // file over the limit is refused before any callback but the completion.
    const std::uint64_t size = file->Size();
    const std::uint64_t maxBytes = t.Limits.MaxBodyBytes;
    if (maxBytes > 0 && size > maxBytes) return {0, BodyTooLargeError(maxBytes)};
    if (t.OnHeaders) t.OnHeaders(200, static_cast<std::int64_t>(size));
    std::string piece(kPieceBytes, '\0');
    std::uint64_t received = 0;
    for (;;) {
        if (read.handle->IsAborted()) return {0, "aborted"};
        const std::size_t n = file->ReadAt(received, piece.data(), piece.size(), ec);
        if (ec) return {0, "cannot read " + *path + ": " + ec.message()};
        // Zero bytes mark the end. An empty file thus reports headers with length 0, gets no
        // OnData and still completes with 200.
        if (n == 0) break;
        received += n;
        if (maxBytes > 0 && received > maxBytes) return {0, BodyTooLargeError(maxBytes)};  // it grew
        if (t.OnData && !t.OnData(std::string_view(piece.data(), n))) return {0, "the body could not be kept"};
        if (t.OnProgress) t.OnProgress(static_cast<std::int64_t>(received), static_cast<std::int64_t>(size));
    }
    return {200, {}};
}

}  // namespace

struct LocalFileReader::Impl {
    std::mutex mutex;  // guards queue and stopping
    std::condition_variable changed;
    std::deque<Read> queue;
    bool stopping = false;
    std::thread thread;

    void Run() {
        for (;;) {
            Read read;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping || !queue.empty(); });
                // The wait ends only for a stop or a queued read, so an empty queue here means
                // stopping. With reads still queued the loop goes on, so that each gets its
                // completion.
                if (queue.empty()) return;
                read = std::move(queue.front());
                queue.pop_front();
                if (stopping) {
                    // Unlocked first because the completion may call Submit, which takes this same
                    // mutex.
                    lock.unlock();
                    Finish(read.transfer, 0, "shutting down");
                    continue;
                }
            }
            auto [status, error] = ReadFile(read);
            Finish(read.transfer, status, error);
        }
    }
};

LocalFileReader::LocalFileReader() : mImpl(std::make_shared<Impl>()) {
    (void)Log::Contains("");  // the log outlives the reader (see HttpWorker.cpp)
    // The thread holds its own reference to Impl, so the mutex and queue outlive the reader when
    // the destructor has to detach.
    mImpl->thread = std::thread([impl = mImpl] { impl->Run(); });
}

LocalFileReader::~LocalFileReader() {
    {
        std::lock_guard lock(mImpl->mutex);
        mImpl->stopping = true;
    }
    mImpl->changed.notify_all();
    if (mImpl->thread.joinable()) {
        // Let go inside one of its own completions: the thread cannot join itself (see HttpWorker).
        if (mImpl->thread.get_id() == std::this_thread::get_id()) {
            mImpl->thread.detach();
        } else {
            mImpl->thread.join();
        }
    }
}

std::shared_ptr<HttpTransferHandle> LocalFileReader::Submit(HttpTransfer transfer) {
    auto handle = std::make_shared<HttpTransferHandle>();
    bool accepted = false;
    {
        std::lock_guard lock(mImpl->mutex);
        // Tested under the lock that the destructor sets it under: a read is either queued before
        // the stop, and completed by the thread, or refused here.
        if (!mImpl->stopping) {
            mImpl->queue.push_back(Read{std::move(transfer), handle});
            accepted = true;
        }
    }
    if (accepted) {
        mImpl->changed.notify_one();
    } else {
        // The transfer was not moved from on this path, so its callback is intact; it runs on the
        // calling thread, before Submit returns.
        Finish(transfer, 0, "shutting down");
    }
    return handle;
}

bool LocalFileReader::IsFileUrl(const std::string& url) { return url.size() >= 7 && strncasecmp(url.c_str(), "file://", 7) == 0; }

std::optional<std::string> LocalFileReader::PathOfUrl(const std::string& url, std::string& error) {
    if (!IsFileUrl(url)) {
        error = "not a file URL: " + url;
        return std::nullopt;
    }
    std::string rest = url.substr(7);
    // The host counts only as a whole name: "localhost/a" becomes "/a", while "localhosts/a" stays
    // as it is and is refused below for not starting with a slash.
    if (rest.size() >= 9 && strncasecmp(rest.c_str(), "localhost", 9) == 0 && (rest.size() == 9 || rest[9] == '/'))
        rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') {
        error = "a file URL names a file on this machine (file:///path): " + url;
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A bare ? or # ends the path; a file name containing one must carry it as %3F or %23.
        if (rest[i] == '?' || rest[i] == '#') break;
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
        const int lo = hi >= 0 ? HexValue(rest[i + 2]) : -1;
        // Refuses a cut-off or non-hex escape, and also %00, since a zero byte would end the path
        // early in C calls. "%20" gives 2 * 16 + 0 = 32, a space.
        if (lo < 0 || (hi == 0 && lo == 0)) {
            error = "a file URL with a bad escape: " + url;
            return std::nullopt;
        }
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return path;
}

}  // namespace vr360
