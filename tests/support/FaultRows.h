#pragma once
// The rows of the fault suite: what a hostile or broken peer sends in place of a good reply,
// for one request path. Each row builds its reply for the path it answers (a redirect names
// that path or another host). The same table is walked through the channel list, the content
// list, the package download and the thumbnails.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/ScriptedPeer.h"

namespace vr360::test {

struct FaultRow {
    const char* name;
    // The reply for `path` ("/api/channels"); `otherHost` is "http://127.0.0.2:PORT/" and
    // `good` the body a good reply to `path` has (the rows that break only the transport send it).
    std::function<ScriptedPeer::Reply(const std::string& path, const std::string& otherHost, const std::string& good)> reply;
    // True when the row is a reply a lenient client may still take (a redirect to another host
    // for plain downloads); the path says what it expects then.
    bool redirectElsewhere = false;
    // True when the row is a well-formed 200 reply whose body is wrong for a good reply: only
    // what the body holds can refuse it, not the transport.
    bool wellFormed = false;
};

// Rows of bodies and statuses that no path may take for a good reply.
std::vector<FaultRow> FaultRows();

// Well-formed 200 replies that a network sends in place of a file that is stored as it comes (a
// movie, a single photo): a captive portal's sign-in page (after a byte order mark and blank
// lines), a JSON error object, a plain "OK", and a zip. With FaultRows() they are what such a
// download must not install.
std::vector<FaultRow> InPlaceOfAFileRows();

// Well-formed 200 replies that carry a zip that is broken, made from the good zip a row is
// given: cut short (no central directory; the Content-Length says the cut size, so only the
// archive can tell) and with the bytes of its first entry changed (its checksum no longer
// matches). With FaultRows() they are what a package download must not install.
std::vector<FaultRow> NotAZipRows();

// 1 byte a second: slower than the shortened low-speed rule the suite sets.
inline constexpr std::chrono::milliseconds kDripInterval{1000};

}  // namespace vr360::test
