/*
 * Turns untrusted request bytes and header text into decisions: where a head ends, what it says,
 * which bytes of a file a range selects, how long a token lives and which file a path reaches.
 * HeadLength finds the end of a head, ReadRequestHead splits that text into a RequestHead, and
 * HeadAnnouncesBody then queries it through Header, relying on the lower-case names stored
 * earlier. AnswerRange decides about ranges and RangesSatisfiable reduces its answer to a byte
 * count. No function keeps state between calls, so results depend on the arguments and, for served
 * files, on the disk.
 */
#include "server/RequestRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

#include "server/Catalogue.h"

namespace vr360::server {

std::optional<std::int64_t> ParseInt64(const std::string& text) {
    std::int64_t value = 0;
    // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. It stops at the
    // first foreign character: "12x" yields 12 with end at the x, which the comparison below turns
    // into none.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The lookup is exact, so a name with capitals finds nothing. The pointer refers into Headers and
// holds only as long as that entry does.
const std::string* RequestHead::Header(const std::string& lowerName) const {
    auto it = Headers.find(lowerName);
    return it == Headers.end() ? nullptr : &it->second;
}

// Checks what follows each line feed. For "GET / HTTP/1.1\r\n\r\n" the first one is at 15 and
// "\r\n" follows, so the result is 18, the whole text. The size tests come first because the
// buffer may end right after a line feed.
std::size_t HeadLength(const std::string& buffer) {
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
        // A last line without a line break runs to the end of the text; start then passes the size
        // and ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Measured after the carriage return is dropped, and applied to the request line as well
        // as to headers.
        if (line.size() > limits.MaxLineBytes) return "request header line too long";
        if (line.empty()) {
            if (lineNumber == 0) continue;  // stray line breaks before a request line
            break;
        }
        if (lineNumber++ == 0) {
            const auto first = line.find(' ');
            // In "GET /a HTTP/1.1" the blanks are at 3 and 6, so the target is the 2 characters
            // from 4. Without a second blank the length below wraps to a huge count, and substr
            // then takes the rest of the line.
            const auto second = line.find(' ', first == std::string::npos ? first : first + 1);
            head.Method = line.substr(0, first);
            if (first != std::string::npos) head.Target = line.substr(first + 1, second - first - 1);
            continue;
        }
        // Tested before adding, so exactly MaxHeaderCount entries fit; the next line is refused
        // even if it has no colon.
        if (head.Headers.size() >= limits.MaxHeaderCount) return "too many request headers";
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;  // httplib answers a malformed line itself
        std::string name = line.substr(0, colon);
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be in a plain char.
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // For a value of blanks alone the line above has emptied it; find_last_not_of then gives
        // npos, which plus 1 wraps to 0, so the erase is still valid.
        value.erase(value.find_last_not_of(" \t") + 1);
        head.Headers.emplace(std::move(name), std::move(value));
    }
    return nullptr;
}

// "0" and "000" announce no body. An empty length or one with any other character, such as "5" or
// "abc", counts as a body.
bool HeadAnnouncesBody(const RequestHead& head) {
    const std::string* length = head.Header("content-length");
    return head.Header("transfer-encoding") != nullptr ||
           (length && (length->empty() || length->find_first_not_of('0') != std::string::npos));
}

namespace {

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// One "A-B", "A-" or "-N" of digits (at most 18, so that they fit); none for anything else.
std::optional<std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>> ParseRangeSpec(std::string_view spec) {
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view firstText = spec.substr(0, dash);
    const std::string_view lastText = spec.substr(dash + 1);
    // 18 digits stay below 10^18, well inside 64 bits, so the from_chars calls below cannot
    // overflow and their error code needs no check.
    if ((!firstText.empty() && !IsDigits(firstText)) || (!lastText.empty() && !IsDigits(lastText)) ||
        (firstText.empty() && lastText.empty()) || firstText.size() > 18 || lastText.size() > 18)
        return std::nullopt;
    auto number = [](std::string_view text) -> std::optional<std::uint64_t> {
        if (text.empty()) return std::nullopt;
        std::uint64_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    return std::make_pair(number(firstText), number(lastText));
}

}  // namespace

RangeAnswer AnswerRange(const std::string& header, std::uint64_t size) {
    RangeAnswer answer;
    constexpr std::string_view kUnit = "bytes=";
    if (header.size() < kUnit.size()) return answer;
    for (std::size_t i = 0; i < kUnit.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != kUnit[i]) return answer;  // another unit: ignored
    // The ranges, with blanks allowed only around the commas between them.
    std::vector<std::string_view> specs;
    const std::string_view set = std::string_view(header).substr(kUnit.size());
    std::size_t start = 0;
    // The bound is inclusive so that an empty set still gets one pass. After the last element
    // start becomes size + 1, which ends the loop.
    while (start <= set.size()) {
        std::size_t comma = set.find(',', start);
        if (comma == std::string_view::npos) comma = set.size();
        std::string_view spec = set.substr(start, comma - start);
        const bool first = start == 0;
        const bool last = comma == set.size();
        start = comma + 1;
        if (!first) while (!spec.empty() && (spec.front() == ' ' || spec.front() == '\t')) spec.remove_prefix(1);
        if (!last) while (!spec.empty() && (spec.back() == ' ' || spec.back() == '\t')) spec.remove_suffix(1);
        // A lone empty spec, from "bytes=", is kept so that ParseRangeSpec rejects it.
        // "bytes=0-1," keeps one spec, and "bytes=," keeps none and ends at the count test below.
        if (spec.empty() && !(first && last)) continue;  // an empty list element counts for nothing
        specs.push_back(spec);
    }
    std::optional<std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>> range;
    for (std::string_view spec : specs) {
        range = ParseRangeSpec(spec);
        if (!range) return answer;  // malformed: ignored
    }
    // This must come before range is dereferenced: with no specs it was never set. With exactly
    // one it holds that spec.
    if (specs.size() != 1) return answer;  // several ranges: the whole file, once
    const auto [first, last] = *range;
    answer.kind = RangeAnswer::Kind::Unsatisfiable;
    if (first) {
        if (*first >= size || (last && *last < *first)) return answer;
        answer.first = *first;
        // size is at least 1 here because first is below it, so size - 1 cannot wrap. For 1000
        // bytes, "900-2000" becomes 900 to 999.
        answer.last = last ? std::min(*last, size - 1) : size - 1;
    } else {
        if (*last == 0 || size == 0) return answer;
        // A suffix longer than the file means all of it: for 1000 bytes, "-200" starts at 800 and
        // "-5000" at 0.
        answer.first = size - std::min(*last, size);
        answer.last = size - 1;
    }
    answer.kind = RangeAnswer::Kind::Part;
    return answer;
}

bool RangesSatisfiable(const std::string& header, std::uint64_t size, std::int64_t& bytes) {
    const RangeAnswer answer = AnswerRange(header, size);
    bytes = answer.kind == RangeAnswer::Kind::Part ? static_cast<std::int64_t>(answer.last - answer.first + 1)
                                                   : static_cast<std::int64_t>(size);
    return answer.kind != RangeAnswer::Kind::Unsatisfiable;
}

std::optional<std::int64_t> GrantedTokenMs(const std::optional<std::string>& am, std::int64_t defaultMs,
                                           std::int64_t maxTokenSeconds) {
    std::int64_t validMs = defaultMs;
    if (am) {
        auto asked = ParseInt64(*am);
        if (!asked || *asked <= 0) return std::nullopt;
        validMs = *asked;
    }
    // The caller asks; the server grants at most its own maximum.
    return std::min(validMs, maxTokenSeconds * 1000);
}

// The second half may be empty, as for "a/", and may hold further slashes: "a/b/c" gives "a" and
// "b/c".
std::optional<std::pair<std::string, std::string>> SplitBlobPath(const std::string& rest) {
    const auto slash = rest.find('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    return std::make_pair(rest.substr(0, slash), rest.substr(slash + 1));
}

namespace {

// Whether `relative` lies under one of `folders`, its real location `full` inside that folder's.
bool UnderListedFolder(const std::filesystem::path& root, const std::string& relative, const std::filesystem::path& full,
                       const std::set<std::string>& folders) {
    for (const std::string& folder : folders) {
        // The slash must follow the folder's name and something must follow the slash: for folder
        // "clips/a", neither "clips/ab/x" nor "clips/a/" passes.
        if (relative.size() <= folder.size() + 1 || relative.compare(0, folder.size(), folder) != 0 || relative[folder.size()] != '/')
            continue;
        std::error_code ec;
        // The added slash keeps a real folder "/srv/a" from matching a file in "/srv/ab".
        const std::string real = std::filesystem::weakly_canonical(root / folder, ec).string() + "/";
        if (!ec && full.string().compare(0, real.size(), real) == 0) return true;
    }
    return false;
}

}  // namespace

ServedFile ResolveServedFile(const std::filesystem::path& root, const std::string& requested,
                             const std::set<std::string>* allowed, const std::set<std::string>* folders,
                             const std::function<bool(const std::string&)>& excluded) {
    ServedFile out;
    auto relative = NormalFilePath(requested);
    if (!relative) {
        out.Status = requested.empty() ? 404 : 403;
        out.Message = requested.empty() ? "not found" : "path not allowed";
        return out;
    }
    out.Relative = *relative;
    std::error_code ec;
    // weakly_canonical also works when the end of the path does not exist, so a missing file
    // inside root goes on to the 404 below.
    out.Full = std::filesystem::weakly_canonical(root / *relative, ec);
    const std::string fullText = out.Full.string();
    const std::string rootText = root.string() + "/";
    if (ec || fullText.compare(0, rootText.size(), rootText) != 0) {
        out.Status = 403;
        out.Message = "path not allowed";
        return out;
    }
    // The exclusion limits only the folder rule: a path in allowed stays listed even if excluded
    // would name it.
    const bool listed = (allowed && allowed->count(*relative)) ||
                        (folders && UnderListedFolder(root, *relative, out.Full, *folders) && !(excluded && excluded(*relative)));
    if (!listed || !std::filesystem::is_regular_file(out.Full, ec)) {
        out.Status = 404;
        out.Message = "not found";
    }
    return out;
}

}  // namespace vr360::server
