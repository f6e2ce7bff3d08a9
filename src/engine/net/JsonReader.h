#pragma once
// JsonReader: parses JSON text from outside (replies, catalogue files) once, into a document
// that is then moved, never deep-copied, with a limit on nesting. A deeply nested document is
// cheap to send (100,000 levels are 200 KB) but every recursive walk of it (copy, dump,
// comparison) would run out of stack; refusing it at parse time keeps every later walk safe.
//
// Threads: plain functions; any thread. Nothing is logged here.
// Failures: none (and `error` set) for text that is not JSON, and for a document nested deeper
// than maxDepth arrays and objects; never throws.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vr360 {

inline constexpr int kMaxJsonDepth = 256;

inline std::string JsonTooDeepError(int maxDepth) {
    return "the JSON is nested deeper than " + std::to_string(maxDepth) + " levels";
}

namespace json_reader_detail {

// A first pass over the text that only counts how deep its arrays and objects nest, and stops
// at the first one too deep. Syntax errors are left to the parse proper, which names them.
template <typename Json>
struct DepthCheck {
    int maxDepth;
    int depth = 0;
    bool tooDeep = false;

    bool Open() {
        if (++depth > maxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(typename Json::number_integer_t) { return true; }
    bool number_unsigned(typename Json::number_unsigned_t) { return true; }
    bool number_float(typename Json::number_float_t, const typename Json::string_t&) { return true; }
    bool string(typename Json::string_t&) { return true; }
    bool binary(typename Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return Open(); }
    bool key(typename Json::string_t&) { return true; }
    bool end_object() { return --depth, true; }
    bool start_array(std::size_t) { return Open(); }
    bool end_array() { return --depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// Whether no array or object of `text` nests deeper than maxDepth, by a scan of its bytes that
// only follows strings (quotes and backslash escapes) and brackets: a tenth of the cost of a
// pass of the parser, which copies every string. Up to the first syntax error the parser
// meets, the scan's depth is the parser's, so "within" holds for the parser too; "not within"
// may come from a bracket past such an error, which DepthCheck then settles.
inline bool NestsWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace json_reader_detail

// Json is nlohmann::json or nlohmann::ordered_json. errorByte, when given, receives the
// parser's position of a syntax error (counted from 1).
template <typename Json = nlohmann::json>
std::optional<Json> ParseJson(std::string_view text, std::string& error, int maxDepth = kMaxJsonDepth,
                             std::size_t* errorByte = nullptr) {
    error.clear();
    if (errorByte) *errorByte = 0;
    // The depth is checked in a pass of its own before the document is built (a byte scan, and
    // the parser's own pass only when the scan finds too deep a nesting). (The parser's
    // callback form would check it on the way, but it walks a container's members again at
    // the end of each object in it, so a list of many records would take quadratic time.)
    // Neither pass recurses: both keep their stack on the heap.
    json_reader_detail::DepthCheck<Json> check{maxDepth};
    if (!json_reader_detail::NestsWithin(text, maxDepth)) Json::sax_parse(text.begin(), text.end(), &check);
    if (check.tooDeep) {
        error = JsonTooDeepError(maxDepth);
        return std::nullopt;
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const typename Json::parse_error& e) {
        // What is wrong, without the library's "[json.exception.parse_error.101] parse error at
        // line 3, column 24: " (the caller says where, in its own words).
        error = e.what();
        if (const auto at = error.find("parse error"); at != std::string::npos)
            if (const auto colon = error.find(": ", at); colon != std::string::npos) error.erase(0, colon + 2);
        if (errorByte) *errorByte = e.byte;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return std::nullopt;
}

}  // namespace vr360
