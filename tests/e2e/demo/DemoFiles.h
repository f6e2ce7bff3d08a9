#pragma once
// Helpers of the demo catalogue tests: reading the files the generator wrote.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vr360::test {

std::string ReadBytes(const std::filesystem::path& file);
// Every regular file under `root` (hidden ones too), by its path relative to `root`.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& root);
// Width and height of a JPEG, none when TurboJPEG cannot read its header.
std::optional<std::pair<int, int>> JpegSize(const std::string& bytes);
// RGB pixels of a JPEG (rows top to bottom), empty when it does not decode.
std::string DecodeJpegRgb(const std::string& bytes, int& width, int& height);

}  // namespace vr360::test
