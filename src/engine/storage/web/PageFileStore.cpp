// The browser's file store. The data directory is IDBFS, whose files all live in the page's
// memory, so an installed file's bytes go to the origin-private file system (OPFS) instead: the
// file at its path is a stub of one line after the magic ("vr360-stored-file 1", then the
// name of its bytes in OPFS), and the directory tree around it (renames, removals, records)
// stays what it is. The stub is written before the bytes, so the page's sweep (web/
// vr360-storage.js: at the start and after each persist), which frees the OPFS files that no
// stub in the data directory names, never frees a file being written; a half install that a
// reload cut leaves stubs in a staging directory that the installer's sweep removes, and then
// bytes that the page's sweep frees.
//
// OPFS calls are asynchronous and the app's threads are not, so a worker of the page's own
// (vr360-storage.js) serves them: a caller puts one request at a time into a channel in the
// wasm memory, wakes the worker and waits on the channel's answer (Atomics: a worker thread
// sleeps, the page's main thread spins, running the calls other threads hand it meanwhile). The
// worker reads and writes the caller's buffer in the wasm memory directly. A quota used up
// makes a write fail with std::errc::no_space_on_device.
//
// A page without OPFS (an insecure origin, an old browser) keeps plain files in IDBFS.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "engine/Log.h"
#include "engine/storage/FileStore.h"

namespace vr360 {
namespace {

constexpr std::string_view kStubMagic = "vr360-stored-file 1\n";
constexpr std::size_t kKeyChars = 32;
constexpr std::size_t kStubBytes = kStubMagic.size() + kKeyChars + 1;
// One request moves at most this much, so that other callers (a manifest on the main thread)
// wait for no more.
constexpr std::size_t kPieceBytes = 4u << 20;

// The channel, as vr360-storage.js reads it (little-endian, byte offsets): request 0, answer 4,
// op 8, handle 12 (in, and out for a file opened or made), key 16, key length 20, buffer 24, length 28, offset 32 (double), result 40
// (double), error 48.
enum class Op : std::int32_t { Create = 1, Write = 2, CloseWrite = 3, AbortWrite = 4, Open = 5, Read = 6, CloseRead = 7 };
enum class Failure : std::int32_t { None = 0, NoSpace = 1, NotFound = 2, Io = 3 };

struct alignas(8) Channel {
    std::atomic<std::int32_t> request{0};  // bumped by the caller once the fields are set
    std::atomic<std::int32_t> answer{0};   // set to `request` by the worker once it has answered
    std::int32_t op = 0;
    std::int32_t handle = 0;
    std::int32_t key = 0;
    std::int32_t keyLength = 0;
    std::int32_t buffer = 0;
    std::int32_t length = 0;
    double offset = 0;
    double result = 0;
    std::int32_t error = 0;
    std::int32_t unused = 0;
};
static_assert(offsetof(Channel, offset) == 32 && offsetof(Channel, result) == 40 && offsetof(Channel, error) == 48);

struct Answer {
    double result = 0;        // bytes read, a file's size
    std::int32_t handle = 0;  // a file opened or made
    std::error_code error;
};

std::error_code ErrorOf(Failure failure) {
    switch (failure) {
        case Failure::None: return {};
        case Failure::NoSpace: return std::make_error_code(std::errc::no_space_on_device);
        case Failure::NotFound: return std::make_error_code(std::errc::no_such_file_or_directory);
        case Failure::Io: break;
    }
    return std::make_error_code(std::errc::io_error);
}

std::error_code LastError() { return {errno, std::generic_category()}; }

class Worker {
public:
    // True when the page serves OPFS (asked once, on the page's main thread).
    bool Attach() {
        std::call_once(mAttachOnce, [this] {
            mAttached = MAIN_THREAD_EM_ASM_INT(
                {
                    return typeof vr360Storage !== 'undefined' && vr360Storage.attachFiles(wasmMemory, $0) ? 1 : 0;
                },
                &mChannel) != 0;
            if (!mAttached) Log::Info("FileStore: the page has no origin-private file system: installed files stay in IDBFS");
        });
        return mAttached;
    }

    Answer Call(Op op, std::int32_t handle, std::string_view key, void* buffer, std::size_t length, std::uint64_t offset) {
        std::lock_guard lock(mMutex);
        mChannel.op = static_cast<std::int32_t>(op);
        mChannel.handle = handle;
        mChannel.key = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(key.data()));
        mChannel.keyLength = static_cast<std::int32_t>(key.size());
        mChannel.buffer = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(buffer));
        mChannel.length = static_cast<std::int32_t>(length);
        mChannel.offset = static_cast<double>(offset);
        mChannel.result = 0;
        mChannel.error = 0;
        const std::int32_t ticket = mChannel.request.load() + 1;
        mChannel.request.store(ticket);
        emscripten_futex_wake(&mChannel.request, INT_MAX);
        for (;;) {
            const std::int32_t seen = mChannel.answer.load();
            if (seen == ticket) break;
            emscripten_futex_wait(&mChannel.answer, static_cast<std::uint32_t>(seen), 1000.0);
        }
        return {mChannel.result, mChannel.handle, ErrorOf(static_cast<Failure>(mChannel.error))};
    }

private:
    std::once_flag mAttachOnce;
    bool mAttached = false;
    std::mutex mMutex;  // one request in the channel at a time
    Channel mChannel;
};

Worker& PageWorker() {
    static Worker worker;
    return worker;
}

class PageWriter : public StoredFileWriter {
public:
    PageWriter(std::int32_t handle, std::string key) : mHandle(handle), mKey(std::move(key)) {}
    ~PageWriter() override {
        if (mHandle) PageWorker().Call(Op::AbortWrite, mHandle, mKey, nullptr, 0, 0);
    }

    std::error_code Write(const void* data, std::size_t size) override {
        if (!mHandle) return std::make_error_code(std::errc::bad_file_descriptor);
        auto* at = static_cast<std::uint8_t*>(const_cast<void*>(data));
        while (size > 0) {
            const std::size_t piece = std::min(size, kPieceBytes);
            const Answer answer = PageWorker().Call(Op::Write, mHandle, mKey, at, piece, mOffset);
            if (answer.error) return answer.error;
            mOffset += piece;
            at += piece;
            size -= piece;
        }
        return {};
    }

    std::error_code Close() override {
        if (!mHandle) return std::make_error_code(std::errc::bad_file_descriptor);
        const Answer answer = PageWorker().Call(Op::CloseWrite, mHandle, mKey, nullptr, 0, 0);
        mHandle = 0;
        return answer.error;
    }

private:
    std::int32_t mHandle;
    std::string mKey;
    std::uint64_t mOffset = 0;
};

class PageReader : public StoredFileReader {
public:
    PageReader(std::int32_t handle, std::uint64_t size) : mHandle(handle), mSize(size) {}
    ~PageReader() override { PageWorker().Call(Op::CloseRead, mHandle, {}, nullptr, 0, 0); }

    std::uint64_t Size() const override { return mSize; }

    std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
        if (offset >= mSize) return 0;
        size = static_cast<std::size_t>(std::min<std::uint64_t>({size, mSize - offset, kPieceBytes}));
        const Answer answer = PageWorker().Call(Op::Read, mHandle, {}, data, size, offset);
        if (answer.error) {
            ec = answer.error;
            return 0;
        }
        return static_cast<std::size_t>(answer.result);
    }

private:
    std::int32_t mHandle;
    std::uint64_t mSize;
};

std::string NewKey() {
    static std::mutex mutex;
    static std::random_device device;
    std::lock_guard lock(mutex);
    constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    while (key.size() < kKeyChars) {
        const unsigned value = device();
        for (int i = 0; i < 8 && key.size() < kKeyChars; ++i) key += kHex[(value >> (4 * i)) & 15];
    }
    return key;
}

// The key a stub at `fd` names; none when the file is no stub.
std::optional<std::string> StubKey(int fd, const struct stat& info) {
    if (static_cast<std::size_t>(info.st_size) != kStubBytes) return std::nullopt;
    char text[kStubBytes];
    std::size_t at = 0;
    while (at < kStubBytes) {
        const ssize_t got = ::pread(fd, text + at, kStubBytes - at, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        at += static_cast<std::size_t>(got);
    }
    const std::string_view stub(text, kStubBytes);
    if (stub.substr(0, kStubMagic.size()) != kStubMagic || stub.back() != '\n') return std::nullopt;
    return std::string(stub.substr(kStubMagic.size(), kKeyChars));
}

class PageFileStore : public FileStore {
public:
    std::unique_ptr<StoredFileWriter> Create(const std::filesystem::path& path, std::error_code& ec) override {
        if (!PageWorker().Attach()) return mPlain->Create(path, ec);
        const std::string key = NewKey();
        const std::string stub = std::string(kStubMagic) + key + "\n";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            ec = LastError();
            return nullptr;
        }
        const bool written = ::write(fd, stub.data(), stub.size()) == static_cast<ssize_t>(stub.size());
        if (!written) ec = LastError();
        if (::close(fd) != 0 && !ec) ec = LastError();
        if (ec) {
            ::unlink(path.c_str());
            return nullptr;
        }
        const Answer answer = PageWorker().Call(Op::Create, 0, key, nullptr, 0, 0);
        if (answer.error) {
            ec = answer.error;
            ::unlink(path.c_str());
            return nullptr;
        }
        return std::make_unique<PageWriter>(answer.handle, key);
    }

    std::unique_ptr<StoredFileReader> Open(const std::filesystem::path& path, std::error_code& ec) override {
        std::optional<std::string> key;
        {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                ec = LastError();
                return nullptr;
            }
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) key = StubKey(fd, info);
            ::close(fd);
        }
        if (!key || !PageWorker().Attach()) return mPlain->Open(path, ec);
        const Answer opened = PageWorker().Call(Op::Open, 0, *key, nullptr, 0, 0);
        if (opened.error) {
            ec = opened.error;
            return nullptr;
        }
        return std::make_unique<PageReader>(opened.handle, static_cast<std::uint64_t>(opened.result));
    }

private:
    const std::unique_ptr<FileStore> mPlain = MakePosixFileStore();
};

}  // namespace

std::unique_ptr<FileStore> MakeFileStore() { return std::make_unique<PageFileStore>(); }

}  // namespace vr360
