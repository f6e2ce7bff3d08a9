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
struct TooDeep {};
}  // namespace json_reader_detail

// Json is nlohmann::json or nlohmann::ordered_json. errorByte, when given, receives the
// parser's position of a syntax error (counted from 1).
template <typename Json = nlohmann::json>
std::optional<Json> ParseJson(std::string_view text, std::string& error, int maxDepth = kMaxJsonDepth,
                             std::size_t* errorByte = nullptr) {
    error.clear();
    if (errorByte) *errorByte = 0;
    // The parser hands each container's start with the number of containers around it, and
    // builds the document on a heap stack of its own, so the depth is checked before it grows.
    auto limitDepth = [maxDepth](int depth, nlohmann::detail::parse_event_t event, Json&) {
        if ((event == nlohmann::detail::parse_event_t::object_start ||
             event == nlohmann::detail::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw json_reader_detail::TooDeep{};
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), limitDepth);
    } catch (const json_reader_detail::TooDeep&) {
        error = JsonTooDeepError(maxDepth);
    } catch (const typename Json::parse_error& e) {
        error = e.what();
        if (errorByte) *errorByte = e.byte;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return std::nullopt;
}

}  // namespace vr360
