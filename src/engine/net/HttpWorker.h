#pragma once
// HttpWorker: the desktop's HTTP backend, one thread that runs every HTTP transfer of an engine
// through libcurl's multi interface (see HttpBackend.h for threads, ownership, failures and
// limits). The thread starts with the first transfer; destroying the worker (with its engine or
// its last request) ends every transfer still known with "shutting down" and joins the thread
// (or, when the last owner lets go inside a completion on that thread, lets it end by itself).
//
// curl_global_init is process-wide set-up, done once (libcurl requires it before any thread of
// its own runs); that is the one thing two engines' workers share.

#include <memory>

#include "engine/net/HttpBackend.h"

namespace vr360 {

class HttpWorker : public HttpBackend {
public:
    HttpWorker();
    ~HttpWorker() override;
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    std::shared_ptr<HttpTransferHandle> Submit(HttpTransfer transfer) override;

    struct Impl;

private:
    std::shared_ptr<Impl> mImpl;
};

}  // namespace vr360
