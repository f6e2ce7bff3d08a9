#pragma once
// RequestRules: the pure parts of vr360-server's request handling, apart from the sockets and
// the HTTP library so that they can be exercised on any bytes (tests, fuzz targets): the
// request head as the accept thread reads it, Range headers, the "am" of a token request,
// /blobs/ paths and the rule that picks the file a request may have.
//
// Threads: any; plain functions. ResolveServedFile reads the file system, nothing else does.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "server/SocketServer.h"

namespace vr360::server {

// A decimal 64-bit integer making up all of `text`; none otherwise (empty, sign only, junk, overflow).
std::optional<std::int64_t> ParseInt64(const std::string& text);

// The length of the head at the start of `buffer` (through its empty line, "\n\n" or
// "\n\r\n"), or 0 when the head is not complete yet.
std::size_t HeadLength(const std::string& buffer);

// Reads a complete head (request line, then "Name: value" lines) into `head`: header names in
// lower case, values without surrounding blanks; stray line breaks before the request line are
// skipped and lines without a colon left to the HTTP library. Returns why the head is refused
// (431: a line longer than MaxLineBytes, more than MaxHeaderCount headers), or nullptr.
const char* ReadRequestHead(const std::string& text, const HeadLimits& limits, RequestHead& head);

// True when the head announces a body (Transfer-Encoding, or a Content-Length that is not 0).
bool HeadAnnouncesBody(const RequestHead& head);

// The answer to a Range header for a file of `size` bytes, read as HTTP reads it: the unit
// "bytes" in any case, "=", then ranges ("A-B", "A-", "-N", digits only) separated by commas
// with optional blanks around the commas. A header of another unit or a malformed one is
// ignored, and one of several ranges is answered with the whole file once: both are Whole (200).
// One range is its Part, clamped to the file, or Unsatisfiable (416) when it starts past the
// end, ends before it starts, or is a suffix of 0 bytes (or of an empty file).
struct RangeAnswer {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0;  // the Part's first and last byte
    std::uint64_t last = 0;
};
RangeAnswer AnswerRange(const std::string& header, std::uint64_t size);

// AnswerRange as a yes or no: false when it is Unsatisfiable (416); `bytes` gets the number of
// body bytes that will be sent (the Part's, else the whole file's).
bool RangesSatisfiable(const std::string& header, std::uint64_t size, std::int64_t& bytes);

// The lifetime granted to a token request: `am` (milliseconds, when the query has it) cut to
// `maxTokenSeconds`, or `defaultMs` without it; none when `am` is not a positive number (400).
std::optional<std::int64_t> GrantedTokenMs(const std::optional<std::string>& am, std::int64_t defaultMs,
                                           std::int64_t maxTokenSeconds);

// "CONTAINER/PATH" (a /blobs/ path without its prefix) split at its first "/"; none when there
// is no container or no "/".
std::optional<std::pair<std::string, std::string>> SplitBlobPath(const std::string& rest);

// The file a request for `requested` (a decoded path under /files/ or a container) is served
// from: only a path in `allowed` (the catalogue's list; null: none), or under one of `folders`
// (the playlists' folders; null: none) but not in `excluded` (the downloads), whose real
// location, links followed, is a regular file inside `root` (a canonical directory), and for a
// file listed by its folder inside that folder's real location too (a link in a playlist's
// folder reaches nothing else of the catalogue).
struct ServedFile {
    int Status = 0;              // 0: serve it; else 403 or 404
    std::string Message;         // for the error reply
    std::string Relative;        // the normal form of `requested`
    std::filesystem::path Full;  // the real path inside root
};
ServedFile ResolveServedFile(const std::filesystem::path& root, const std::string& requested,
                             const std::set<std::string>* allowed, const std::set<std::string>* folders = nullptr,
                             const std::function<bool(const std::string&)>& excluded = {});

}  // namespace vr360::server
