#pragma once
// ReplyOutput: what a connection still has to send, in order: bytes (a reply's head and small
// bodies, gathered so that they leave in one segment) and ranges of open files (sent with
// sendfile, straight from the page cache). Written by whoever holds the connection (a worker
// right after building the reply, then the server's poll loop whenever the socket has room),
// never blocking: a peer that does not read costs the queue and its socket, not a thread.
//
// Transport: how a connection's bytes go out and come in, never blocking. Plain TCP here;
// TlsTransport (non-blocking OpenSSL over the same socket, on the same loop) implements the same
// three calls, reading file ranges itself where sendfile cannot encrypt them.
//
// File ranges hold a shared handle of their open file, so the file stays open while its bytes
// wait, however long the reader takes, and a table of files opened once can hand out the same
// handle to every reply.
//
// Threads: one holder at a time (the connection's owner hands it over); no locking inside.
// Failure: WriteTo says why the writing ended (the peer went away, the file ended early).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace vr360::server {

class Transport {
public:
    virtual ~Transport() = default;
    // Bytes moved (> 0); 0: the peer ended (Receive) or the file ended (SendFile); -1 with errno
    // set (EAGAIN: not now, wait for readiness).
    virtual ssize_t Receive(char* data, std::size_t size) = 0;
    virtual ssize_t Send(const char* data, std::size_t size) = 0;
    virtual ssize_t SendFile(int fd, off_t offset, std::size_t size) = 0;
    // After a call that gave EAGAIN: the readiness its next step waits for besides the one the
    // caller waits on (a TLS handshake writes while the loop waits to read).
    virtual bool WantsRead() const { return false; }
    virtual bool WantsWrite() const { return false; }
    virtual bool Secure() const { return false; }
    // Received bytes already read from the socket but not yet taken (a TLS record's rest): no
    // readiness will announce them.
    virtual bool HasPending() const { return false; }
    // Ends the session politely before the socket closes (TLS's close notice).
    virtual void Goodbye() {}
};

class PlainTransport final : public Transport {
public:
    explicit PlainTransport(int socket) : mSocket(socket) {}
    ssize_t Receive(char* data, std::size_t size) override;
    ssize_t Send(const char* data, std::size_t size) override;
    ssize_t SendFile(int fd, off_t offset, std::size_t size) override;

private:
    int mSocket;
};

// An open file shared by the replies that send from it; closed with its last holder.
using SharedFile = std::shared_ptr<const int>;
SharedFile ShareFile(int fd);  // takes `fd` over

class ReplyOutput {
public:
    enum class Result { Done, Blocked, PeerGone, FileEnded };

    void Append(const char* data, std::size_t size);
    // Adds `length` bytes of `file` from `offset`; joined to the range before when it goes on.
    void AppendFile(const SharedFile& file, std::uint64_t offset, std::uint64_t length);
    bool Empty() const { return mPieces.empty(); }
    // Bytes ever appended and ever handed to the transport, over every reply of the connection.
    std::uint64_t Appended() const { return mAppended; }
    std::uint64_t Sent() const { return mSent; }

    // Sends until all is out (Done) or the transport has no room (Blocked).
    Result WriteTo(Transport& transport);
    void Clear() { mPieces.clear(); }

private:
    struct Piece {
        std::string Bytes;  // when File is null
        std::size_t Begin = 0;
        SharedFile File;
        std::uint64_t Offset = 0;
        std::uint64_t Length = 0;
    };
    std::deque<Piece> mPieces;
    std::uint64_t mAppended = 0;
    std::uint64_t mSent = 0;
};

}  // namespace vr360::server
