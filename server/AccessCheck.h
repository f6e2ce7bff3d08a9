#pragma once
// AccessCheck: the question nginx's auth_request asks vr360-server before it serves a file
// itself: may this request target be answered? The target is the path and query exactly as the
// client sent them (nginx's $request_uri), undecoded: nginx puts it in the request line of its
// question ("GET /auth$request_uri"), which the HTTP library keeps as it came (a header value
// would reach the handler percent-decoded, where "%3F" and "?" look alike). The path ends where
// nginx ends it, at the first '?' (a raw '#', which nginx also takes as an end, is refused), and
// is percent-decoded once, as nginx decodes it; the query is apart from it. Only paths in normal
// form are considered: after decoding, "/files/PATH" or "/blobs/CONTAINER/PATH" with no empty,
// "." or ".." segment, no backslash and no control character. nginx serves the path it
// normalises, and a normal-form path is the one path whose normalised form is itself, so the path
// checked is the path served; anything else is refused. The URLs the server writes are all in
// normal form.
//
// Any thread; pure functions. What the catalogue names and what the token proves are checked by
// the server (CatalogueServer), on the parts parsed here.

#include <optional>
#include <string>

namespace vr360::server {

struct AccessTarget {
    bool Blob = false;        // /blobs/ (a token is needed) or /files/
    std::string Container;    // of a /blobs/ target
    std::string Path;         // relative, decoded ("a/b.jpg")
    std::string Expiry;       // the token's "se" and "sig", decoded ("" when absent)
    std::string Signature;
};

// The parts of `target`, or none when it is not a /files/ or /blobs/ target in normal form.
std::optional<AccessTarget> ParseAccessTarget(const std::string& target);

}  // namespace vr360::server
