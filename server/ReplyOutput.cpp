/*
 * Keeps what is still to be sent as a queue of byte and file pieces and pushes it through a
 * Transport until the queue is empty or the transport stops. The append calls add at the back,
 * joining the last piece where they can; WriteTo takes from the front and records in the piece how
 * far it came, so a later call goes on from there.
 */
#include "server/ReplyOutput.h"

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vr360::server {

ssize_t PlainTransport::Receive(char* data, std::size_t size) {
    ssize_t n;
    do n = ::recv(mSocket, data, size, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    return n;
}

ssize_t PlainTransport::Send(const char* data, std::size_t size) {
    ssize_t n;
    do n = ::send(mSocket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    return n;
}

ssize_t PlainTransport::SendFile(int fd, off_t offset, std::size_t size) {
    ssize_t n;
    // sendfile moves the local offset and not the descriptor's own position, so several replies
    // can read through one shared descriptor. It takes no MSG_DONTWAIT, so the socket itself must
    // be non-blocking.
    do n = ::sendfile(mSocket, fd, &offset, size);
    while (n < 0 && errno == EINTR);
    return n;
}

SharedFile ShareFile(int fd) {
    return SharedFile(new int(fd), [](const int* f) {
        ::close(*f);
        delete f;
    });
}

void ReplyOutput::Append(const char* data, std::size_t size) {
    if (size == 0) return;
    // Bytes that follow a file range need a piece of their own to keep their place behind it.
    if (mPieces.empty() || mPieces.back().File) mPieces.emplace_back();
    mPieces.back().Bytes.append(data, size);
    mAppended += size;
}

void ReplyOutput::AppendFile(const SharedFile& file, std::uint64_t offset, std::uint64_t length) {
    if (length == 0) return;
    mAppended += length;
    if (!mPieces.empty()) {
        Piece& last = mPieces.back();
        // A range of 100 bytes from offset 0 followed by one from offset 100 becomes a single
        // piece.
        if (last.File == file && last.Offset + last.Length == offset) {
            last.Length += length;
            return;
        }
    }
    Piece piece;
    piece.File = file;
    piece.Offset = offset;
    piece.Length = length;
    mPieces.push_back(std::move(piece));
}

ReplyOutput::Result ReplyOutput::WriteTo(Transport& transport) {
    // One call moves at most what the socket takes now; the loop comes back on readiness.
    constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
    while (!mPieces.empty()) {
        Piece& piece = mPieces.front();
        ssize_t n;
        if (piece.File) {
            n = transport.SendFile(*piece.File, static_cast<off_t>(piece.Offset),
                                   static_cast<std::size_t>(std::min<std::uint64_t>(piece.Length, kMostPerCall)));
            // Must come before the general n == 0 test below, which would report the peer as gone.
            if (n == 0) return Result::FileEnded;  // shorter than it was when the reply was made
        } else {
            n = transport.Send(piece.Bytes.data() + piece.Begin, piece.Bytes.size() - piece.Begin);
        }
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Result::Blocked : Result::PeerGone;
        if (n == 0) return Result::PeerGone;
        // After a partial send, say 400 of 1000 file bytes from offset 0, the piece stays in front
        // with Offset 400 and Length 600.
        mSent += static_cast<std::uint64_t>(n);
        if (piece.File) {
            piece.Offset += static_cast<std::uint64_t>(n);
            piece.Length -= static_cast<std::uint64_t>(n);
            if (piece.Length == 0) mPieces.pop_front();
        } else {
            piece.Begin += static_cast<std::size_t>(n);
            if (piece.Begin == piece.Bytes.size()) mPieces.pop_front();
        }
    }
    return Result::Done;
}

}  // namespace vr360::server
