/*
 * Splits a request target into the parts a download check needs, or refuses it. The target is cut
 * at the first '?' before anything is decoded, so an escaped "%3F" stays part of the path. The
 * path is then decoded once, matched to one of two prefixes and split into segments; for a blob
 * the first segment becomes the container. The query is read only for blobs, pair by pair. The
 * functions share no state.
 */
#include "server/AccessCheck.h"

#include <vector>

namespace vr360::server {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes `text`; none for a broken escape or a decoded control character.
std::optional<std::string> Decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must exist: in "%4" at i = 0, i + 2 equals the size 2, so it is refused,
            // while "%41" gives 4 * 16 + 1 = 65, 'A'.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Tested after decoding, so a raw control byte and its escape are refused alike. The
        // unsigned copy keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative.
        if (byte < 0x20 || byte == 0x7f) return std::nullopt;
        out += c;
    }
    return out;
}

// The segments of a decoded path, or none when one is empty, ".", ".." or holds a backslash.
std::optional<std::vector<std::string>> Segments(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // A leading, doubled or trailing slash gives an empty segment, so "a/" is refused, and so
        // is an empty path. An escaped slash is already a '/' here and splits like a raw one.
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string::npos)
            return std::nullopt;
        segments.push_back(std::move(segment));
        if (slash == std::string::npos) return segments;
        start = slash + 1;
    }
}

}  // namespace

std::optional<AccessTarget> ParseAccessTarget(const std::string& target) {
    if (target.find('#') != std::string::npos) return std::nullopt;
    const auto question = target.find('?');
    auto path = Decode(target.substr(0, question));
    if (!path) return std::nullopt;
    AccessTarget access;
    std::string rest;
    if (path->rfind("/files/", 0) == 0) {
        rest = path->substr(7);
    } else if (path->rfind("/blobs/", 0) == 0) {
        access.Blob = true;
        rest = path->substr(7);
    } else {
        return std::nullopt;
    }
    auto segments = Segments(rest);
    if (!segments) return std::nullopt;
    std::size_t first = 0;
    if (access.Blob) {
        if (segments->size() < 2) return std::nullopt;
        access.Container = (*segments)[0];
        first = 1;
    }
    for (std::size_t i = first; i < segments->size(); ++i) {
        if (!access.Path.empty()) access.Path += '/';
        access.Path += (*segments)[i];
    }
    if (question == std::string::npos || !access.Blob) return access;
    // The query of a download: the first "se" and "sig" count, as for the server's own /blobs/.
    bool haveExpiry = false;
    bool haveSignature = false;
    const std::string query = target.substr(question + 1);
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        const std::string pair = query.substr(start, amp - start);
        start = amp + 1;
        const auto equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        if ((name == "se" && !haveExpiry) || (name == "sig" && !haveSignature)) {
            // A name without '=' counts with an empty value, and a later duplicate is skipped
            // without being decoded.
            auto value = Decode(equals == std::string::npos ? std::string() : pair.substr(equals + 1));
            if (!value) return std::nullopt;
            if (name == "se") {
                access.Expiry = *value;
                haveExpiry = true;
            } else {
                access.Signature = *value;
                haveSignature = true;
            }
        }
    }
    return access;
}

}  // namespace vr360::server
