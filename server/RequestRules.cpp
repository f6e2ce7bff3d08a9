/*
 * Decides what a request may have, from its raw bytes to the file on disk. HeadLength tells when a
 * head is complete, ReadRequestHead then splits it into a RequestHead, and HeadAnnouncesBody and
 * Header read from that. The other functions judge single parts of a request: a range, a token
 * lifetime, a container path, a file. They keep no state between calls and report refusals through
 * their return values.
 */
#include "server/RequestRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

#include "server/Catalogue.h"

namespace vr360::server {

std::optional<std::int64_t> ParseInt64(const std::string& text) {
    std::int64_t value = 0;
    // from_chars skips no blanks and takes no '+', but accepts '-'. It stops at the first
    // character that does not fit, so "12x" is caught by `end` falling short of the text's end.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The name must already be in lower case, as ReadRequestHead stores it. The pointer leads into
// Headers and lasts only as long as that entry.
const std::string* RequestHead::Header(const std::string& lowerName) const {
    auto it = Headers.find(lowerName);
    return it == Headers.end() ? nullptr : &it->second;
}

std::size_t HeadLength(const std::string& buffer) {
    // Both kinds of line ending count, even mixed. In "GET / HTTP/1.1\r\n\r\n" the first '\n' is
    // at 15, '\r' and '\n' follow, and the result is 18, the whole text.
    for (std::size_t at = buffer.find('\n'); at != std::string::npos; at = buffer.find('\n', at + 1)) {
        if (at + 1 < buffer.size() && buffer[at + 1] == '\n') return at + 2;
        if (at + 2 < buffer.size() && buffer[at + 1] == '\r' && buffer[at + 2] == '\n') return at + 3;
    }
    return 0;
}

const char* ReadRequestHead(const std::string& text, const HeadLimits& limits, RequestHead& head) {
    std::size_t start = 0;
    std::size_t lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > limits.MaxLineBytes) return "request header line too long";
        if (line.empty()) {
            if (lineNumber == 0) continue;  // stray line breaks before a request line
            break;
        }
        // Without a second space `second` is npos, and substr cuts the huge length to the rest of
        // the line: "GET /a" gives the target "/a". Without any space the whole line is the method
        // and Target is left alone.
        if (lineNumber++ == 0) {
            const auto first = line.find(' ');
            const auto second = line.find(' ', first == std::string::npos ? first : first + 1);
            head.Method = line.substr(0, first);
            if (first != std::string::npos) head.Target = line.substr(first + 1, second - first - 1);
            continue;
        }
        // Lines without a colon are not stored, so they do not add to this count.
        if (head.Headers.size() >= limits.MaxHeaderCount) return "too many request headers";
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;  // httplib answers a malformed line itself
        std::string name = line.substr(0, colon);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        head.Headers.emplace(std::move(name), std::move(value));
    }
    return nullptr;
}

bool HeadAnnouncesBody(const RequestHead& head) {
    const std::string* length = head.Header("content-length");
    // Anything but a run of zeros counts as a body, so an empty or unreadable length is treated as
    // one too.
    return head.Header("transfer-encoding") != nullptr ||
           (length && (length->empty() || length->find_first_not_of('0') != std::string::npos));
}

// `bytes` starts as the full size and keeps it when the header is let through unparsed or lists
// several ranges. For a file of 1000 bytes, "bytes=200-499" gives 300, "bytes=-100" gives 100 and
// "bytes=1000-" returns false.
bool RangesSatisfiable(const std::string& header, std::uint64_t size, std::int64_t& bytes) {
    bytes = static_cast<std::int64_t>(size);
    if (header.rfind("bytes=", 0) != 0) return true;  // httplib answers what it cannot parse
    std::int64_t total = 0;
    std::size_t start = 6;
    int count = 0;
    // `<=` lets an empty last item be seen: after a trailing comma, or in a bare "bytes=", it has
    // no dash and ends the check.
    while (start <= header.size()) {
        std::size_t comma = header.find(',', start);
        if (comma == std::string::npos) comma = header.size();
        std::string rangeText = header.substr(start, comma - start);
        start = comma + 1;
        rangeText.erase(0, rangeText.find_first_not_of(' '));
        rangeText.erase(rangeText.find_last_not_of(' ') + 1);
        const auto dash = rangeText.find('-');
        if (dash == std::string::npos) return true;
        // Either side is empty or plain digits ("--5" or "+1-2" is no range, and "-5" as an
        // end would count backwards).
        const std::string firstText = rangeText.substr(0, dash);
        const std::string lastText = rangeText.substr(dash + 1);
        if (firstText.find_first_not_of("0123456789") != std::string::npos ||
            lastText.find_first_not_of("0123456789") != std::string::npos)
            return true;
        const auto first = ParseInt64(firstText);
        const auto last = ParseInt64(lastText);
        const auto fileSize = static_cast<std::int64_t>(size);
        if (first) {
            if (*first >= fileSize) return false;
            // An end past the file is cut to its last byte. A reversed range such as "5-2" adds
            // nothing to the total.
            const std::int64_t end = last ? std::min(*last, fileSize - 1) : fileSize - 1;
            if (end >= *first) total += end - *first + 1;
        } else if (last) {
            // A suffix range asks for the last bytes: "-0" asks for none and cannot be met, while
            // one longer than the file gets the whole file.
            if (*last == 0 || fileSize == 0) return false;
            total += std::min(*last, fileSize);
        }
        ++count;
    }
    if (count == 1) bytes = total;
    return true;
}

std::optional<std::int64_t> GrantedTokenMs(const std::optional<std::string>& am, std::int64_t defaultMs,
                                           std::int64_t maxTokenSeconds) {
    // The default goes through the same cut as a requested value. With a maximum of 86400 seconds,
    // an `am` of 100000000 comes back as 86400000.
    std::int64_t validMs = defaultMs;
    if (am) {
        auto asked = ParseInt64(*am);
        if (!asked || *asked <= 0) return std::nullopt;
        validMs = *asked;
    }
    // The caller asks; the server grants at most its own maximum.
    return std::min(validMs, maxTokenSeconds * 1000);
}

std::optional<std::pair<std::string, std::string>> SplitBlobPath(const std::string& rest) {
    const auto slash = rest.find('/');
    // A slash at 0 would mean an empty container. The path part may still be empty: "c/" gives "c"
    // and "".
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    return std::make_pair(rest.substr(0, slash), rest.substr(slash + 1));
}

ServedFile ResolveServedFile(const std::filesystem::path& root, const std::string& requested,
                             const std::set<std::string>* allowed) {
    ServedFile out;
    auto relative = NormalFilePath(requested);
    if (!relative) {
        out.Status = requested.empty() ? 404 : 403;
        out.Message = requested.empty() ? "not found" : "path not allowed";
        return out;
    }
    out.Relative = *relative;
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist, so a missing file gets past
    // this step and is answered with 404 below.
    out.Full = std::filesystem::weakly_canonical(root / *relative, ec);
    const std::string fullText = out.Full.string();
    const std::string rootText = root.string() + "/";
    // The slash at the end of rootText matters: without it "/srv/cat2/x" would count as inside
    // "/srv/cat".
    if (ec || fullText.compare(0, rootText.size(), rootText) != 0) {
        out.Status = 403;
        out.Message = "path not allowed";
        return out;
    }
    // The list is searched with the normal form of the path, not the text as requested. Status
    // keeps its 0 only when this last test passes as well.
    if (!allowed || !allowed->count(*relative) || !std::filesystem::is_regular_file(out.Full, ec)) {
        out.Status = 404;
        out.Message = "not found";
    }
    return out;
}

}  // namespace vr360::server
