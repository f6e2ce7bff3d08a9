#pragma once
// TlsTransport: HTTPS on the server's own poll loop. Each connection gets a non-blocking
// OpenSSL session over its socket; the handshake runs inside the first reads, as the loop's
// readiness allows, and a step that must wait for the other direction (a handshake write, a
// read inside a write) says so through WantsRead/WantsWrite, which the loop adds to what it
// waits for. File ranges are read from the file in records' worth and encrypted (sendfile
// cannot encrypt); a retried write gives OpenSSL the same bytes again.
//
// TlsContext: the certificate chain and private key, loaded once at start (PEM files); the
// key's text is never logged.
//
// Threads: a context is shared read-only by every session; a session has one holder at a time,
// like its connection. Failure: Load says what could not be read; a session's failure ends
// only its connection.

#include <memory>
#include <string>

#include "server/ReplyOutput.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace vr360::server {

class TlsContext {
public:
    // Null with `error` set when a file cannot be read or the key does not match the certificate.
    static std::shared_ptr<TlsContext> Load(const std::string& certificateFile, const std::string& keyFile,
                                            std::string& error);
    ~TlsContext();
    SSL_CTX* Get() const { return mContext; }

private:
    explicit TlsContext(SSL_CTX* context) : mContext(context) {}
    SSL_CTX* mContext;
};

class TlsTransport final : public Transport {
public:
    TlsTransport(std::shared_ptr<TlsContext> context, int socket);
    ~TlsTransport() override;

    ssize_t Receive(char* data, std::size_t size) override;
    ssize_t Send(const char* data, std::size_t size) override;
    ssize_t SendFile(int fd, off_t offset, std::size_t size) override;
    bool WantsRead() const override { return mWants == Want::Read; }
    bool WantsWrite() const override { return mWants == Want::Write; }
    bool Secure() const override { return true; }
    bool HasPending() const override;
    void Goodbye() override;

private:
    enum class Want { Nothing, Read, Write };
    // The result of an SSL call as a socket's would be: bytes, 0 at the peer's end, or -1 with
    // errno EAGAIN (wait for mWants) or ECONNRESET.
    ssize_t Result(int n);

    std::shared_ptr<TlsContext> mContext;
    SSL* mSession = nullptr;
    Want mWants = Want::Nothing;
    char mChunk[16 * 1024];  // one record of a file range
};

}  // namespace vr360::server
