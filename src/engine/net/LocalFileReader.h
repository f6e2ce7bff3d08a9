#pragma once
// LocalFileReader: reads file:// URLs for WebRequest on a thread of its own (the engine's file
// backend, NetworkContext::Files(); plain POSIX reads, which every platform has), through the same
// HttpTransfer callbacks as an HTTP transfer (headers with the file's size, the body in pieces,
// progress, one completion), so a request reads a local file exactly as it fetches a URL. curl
// never sees these URLs: it stays limited to http and https.
//
// Threads: Submit and the returned handle's Abort may be called from any thread. Every callback
// runs on the reader thread; the completion runs exactly once per submitted read, also when
// it is aborted or the reader stops (with its engine: "shutting down").
// Ownership: the reader owns the transfer (and so its callbacks) until the completion has run.
// Failures: a URL naming another host, a file that cannot be opened or read, and a file larger
// than the transfer's MaxBodyBytes end with status 0 and an error text naming the path.

#include <memory>
#include <optional>
#include <string>

#include "engine/net/HttpBackend.h"

namespace vr360 {

class LocalFileReader : public HttpBackend {
public:
    LocalFileReader();
    std::shared_ptr<HttpTransferHandle> Submit(HttpTransfer transfer) override;

    // The local path of a file:// URL ("file:///a%20b" is "/a b"); none, with `error`, for a
    // URL with a host other than localhost or a path that does not decode.
    static std::optional<std::string> PathOfUrl(const std::string& url, std::string& error);
    static bool IsFileUrl(const std::string& url);

    ~LocalFileReader() override;
    LocalFileReader(const LocalFileReader&) = delete;
    LocalFileReader& operator=(const LocalFileReader&) = delete;

private:
    struct Impl;
    std::shared_ptr<Impl> mImpl;
};

}  // namespace vr360
