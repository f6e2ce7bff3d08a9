#pragma once
// Typed reads of manifest values with the players' number rule: a number written with a "."
// is floating point, any other an integer; a present key of the wrong type is a fault.
//
// Threads: any; pure functions.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vr360 {

// A string key that may be missing (none); false (with `error`) when it holds another type.
bool ReadOptionalString(const nlohmann::json& object, std::string_view key, std::optional<std::string>& out,
                        std::string& error);
// A required floating-point number, narrowed to single precision; false when it is missing or
// written without a decimal point.
bool ReadRequiredFloat(const nlohmann::json& object, std::string_view key, float& out, std::string& error);
// A required array; false when it is missing or another type.
const nlohmann::json* RequiredArray(const nlohmann::json& object, std::string_view key, std::string& error);
// A manifest's text (UTF-8, with or without a byte-order mark) parsed as a top-level array;
// none (with `error` saying why) when it is no JSON or its top level is not an array.
std::optional<nlohmann::json> ReadTopLevelArray(std::string_view text, std::string& error);

}  // namespace vr360
