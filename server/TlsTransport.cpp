#include "server/TlsTransport.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vr360::server {
namespace {

std::string LastError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace

std::shared_ptr<TlsContext> TlsContext::Load(const std::string& certificateFile, const std::string& keyFile,
                                             std::string& error) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        error = "cannot make a TLS context: " + LastError();
        return nullptr;
    }
    auto owned = std::shared_ptr<TlsContext>(new TlsContext(context));
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1) {
        error = "cannot read the certificate " + certificateFile + ": " + LastError();
        return nullptr;
    }
    if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        // A key that reads but is another certificate's fails here already.
        const bool mismatch = ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH;
        error = mismatch ? "the private key " + keyFile + " does not belong to the certificate " + certificateFile
                         : "cannot read the private key " + keyFile + ": " + LastError();
        ERR_clear_error();
        return nullptr;
    }
    if (SSL_CTX_check_private_key(context) != 1) {
        error = "the private key " + keyFile + " does not belong to the certificate " + certificateFile;
        return nullptr;
    }
    return owned;
}

TlsContext::~TlsContext() { SSL_CTX_free(mContext); }

TlsTransport::TlsTransport(std::shared_ptr<TlsContext> context, int socket) : mContext(std::move(context)) {
    mSession = SSL_new(mContext->Get());
    if (mSession) {
        SSL_set_fd(mSession, socket);
        SSL_set_accept_state(mSession);
    }
}

TlsTransport::~TlsTransport() { SSL_free(mSession); }

// OpenSSL's error queue is the thread's: it is emptied before each read and write, since
// SSL_get_error reads it, and an entry another session left on this thread would make a plain
// "try again" look like a broken connection (a reply cut as if the peer had gone).
ssize_t TlsTransport::Result(int n) {
    if (n > 0) {
        mWants = Want::Nothing;
        return n;
    }
    switch (SSL_get_error(mSession, n)) {
        case SSL_ERROR_WANT_READ:
            mWants = Want::Read;
            errno = EAGAIN;
            return -1;
        case SSL_ERROR_WANT_WRITE:
            mWants = Want::Write;
            errno = EAGAIN;
            return -1;
        case SSL_ERROR_ZERO_RETURN:
            return 0;
        default:
            ERR_clear_error();
            errno = ECONNRESET;
            return -1;
    }
}

ssize_t TlsTransport::Receive(char* data, std::size_t size) {
    if (!mSession) return 0;
    ERR_clear_error();
    return Result(SSL_read(mSession, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30))));
}

ssize_t TlsTransport::Send(const char* data, std::size_t size) {
    if (!mSession) return 0;
    ERR_clear_error();
    return Result(SSL_write(mSession, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30))));
}

ssize_t TlsTransport::SendFile(int fd, off_t offset, std::size_t size) {
    if (!mSession) return 0;
    // The same offset gives the same bytes, so a write that must be retried is retried alike.
    const ssize_t n = ::pread(fd, mChunk, std::min(size, sizeof mChunk), offset);
    if (n <= 0) return n;
    ERR_clear_error();
    return Result(SSL_write(mSession, mChunk, static_cast<int>(n)));
}

bool TlsTransport::HasPending() const { return mSession && SSL_pending(mSession) > 0; }

void TlsTransport::Goodbye() {
    // Best effort: the close notice goes if the socket takes it; nothing waits for the reply.
    if (mSession && SSL_is_init_finished(mSession)) SSL_shutdown(mSession);
}

}  // namespace vr360::server
