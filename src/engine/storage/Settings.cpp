/*
 * Loads and saves two maps, one of integers and one of strings, as the "int" and "string" sections
 * of one JSON document. Load empties the maps, checks the whole file into local copies and moves
 * these in only when everything has passed. The getters and setters touch memory alone, so a
 * change lasts beyond the process only after Save. The setters keep a key in one map at a time,
 * and the getters look only in the map of their own type.
 */
#include "engine/storage/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/storage/AtomicFile.h"

namespace vr360 {
namespace fs = std::filesystem;

namespace {
// Reads the settings file into `text`. Only a regular file up to Settings::kMaxFileBytes is
// read, and opening never waits (a FIFO in its place would block the start for ever): anything
// else sets `problem`, and the file is treated as corrupt. False with `problem` empty when the
// file cannot be opened or read at all.
bool ReadSettingsFile(const fs::path& file, std::string& text, std::string& problem) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // Two kinds of failure are kept apart: `ok` turns false on an I/O error, while `problem`
    // describes a file that could be examined but is not acceptable.
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else if (ok && static_cast<std::uintmax_t>(info.st_size) > Settings::kMaxFileBytes) {
        problem = "larger than " + std::to_string(Settings::kMaxFileBytes) + " bytes";
    } else if (ok) {
        char buffer[64 * 1024];
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
            // The size from fstat may be out of date by now, so the limit is checked again after
            // each block. `text` can therefore pass the limit by at most one buffer.
            if (text.size() > Settings::kMaxFileBytes) {  // grew while being read
                problem = "larger than " + std::to_string(Settings::kMaxFileBytes) + " bytes";
                break;
            }
        }
    }
    ::close(fd);
    return ok && problem.empty();
}
}  // namespace

bool Settings::Load() {
    // Emptied first, so that each early return below leaves an empty store and not the values of
    // an earlier load.
    mInts.clear();
    mStrings.clear();
    if (mFile.empty()) return false;
    AtomicFile::SweepTemporaries(mFile);
    std::error_code ec;
    if (!fs::exists(mFile, ec)) return false;

    std::string text;
    std::string problem;
    // An unreadable file, perhaps one with the wrong permissions, stays where it is. One with a
    // `problem` goes on to the corrupt-file handling below.
    if (!ReadSettingsFile(mFile, text, problem)) {
        if (problem.empty()) {
            Log::Error("Settings: cannot read " + mFile.string() + "; using defaults");
            return false;
        }
    }

    // Filled apart from the members: a bad value halfway through must not leave half of the file's
    // settings in the store.
    std::map<std::string, std::int32_t> ints;
    std::map<std::string, std::string> strings;
    try {
        // Thrown so that a file refused by the reader takes the same path as one that does not
        // parse.
        if (!problem.empty()) throw std::runtime_error(problem);
        const nlohmann::json doc = nlohmann::json::parse(text);
        if (!doc.is_object()) throw std::runtime_error("top level is not an object");
        // The number tells which map a section fills: 0 for `ints`, 1 for `strings`. A missing
        // section is accepted and leaves its map empty.
        for (const auto& [section, target] : {std::pair{"int", 0}, std::pair{"string", 1}}) {
            auto it = doc.find(section);
            if (it == doc.end()) continue;
            if (!it->is_object()) throw std::runtime_error(std::string("\"") + section + "\" is not an object");
            for (const auto& [key, value] : it->items()) {
                if (target == 0) {
                    // One bad value rejects the whole file. 2147483647 passes, 2147483648 is one
                    // too large, and 1.0 fails because the parser stores it as floating point.
                    if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                        value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
                        throw std::runtime_error("integer \"" + key + "\" is not a 32-bit integer");
                    }
                    ints[key] = static_cast<std::int32_t>(value.get<std::int64_t>());
                } else {
                    if (!value.is_string()) throw std::runtime_error("string \"" + key + "\" is not a string");
                    strings[key] = value.get<std::string>();
                }
            }
        }
    } catch (const std::exception& e) {
        problem = e.what();
    }

    if (!problem.empty()) {
        // The name is appended to, not given a new extension: "settings.json" becomes
        // "settings.json.corrupt". A regular file left there by an earlier load is replaced by the
        // rename.
        fs::path aside = mFile;
        aside += ".corrupt";
        fs::rename(mFile, aside, ec);
        Log::Error("Settings: " + mFile.string() + " is corrupt (" + problem + "); moved to " + aside.string() +
                   ", using defaults");
        return false;
    }
    mInts = std::move(ints);
    mStrings = std::move(strings);
    return true;
}

bool Settings::Save() const {
    if (mFile.empty()) return false;
    // Both sections are written even when empty, as objects, which is the form Load requires.
    nlohmann::json doc = {{"int", nlohmann::json::object()}, {"string", nlohmann::json::object()}};
    for (const auto& [key, value] : mInts) doc["int"][key] = value;
    for (const auto& [key, value] : mStrings) doc["string"][key] = value;

    std::error_code ec;
    // A bare file name has no parent path, and then there is no directory to make.
    if (mFile.has_parent_path()) fs::create_directories(mFile.parent_path(), ec);
    if (ec) {
        Log::Error("Settings: cannot make the directory of " + mFile.string() + ": " + ec.message());
        return false;
    }
    AtomicFile::SweepTemporaries(mFile);
    // Bytes that are no UTF-8 are written as U+FFFD rather than throwing out of Save.
    const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Private to the user, as the settings have always been.
    if (AtomicFile::Write(mFile, text, 0600)) {
        Log::Error("Settings: cannot save " + mFile.string());
        return false;
    }
    // Runs after the write has succeeded, so the hook finds the new file in place; a failed save
    // returns before it.
    if (mAfterSave) mAfterSave();
    return true;
}

// Values are not converted: a key held as a string gives the default here.
std::int32_t Settings::GetInt(const std::string& key, std::int32_t defaultValue) const {
    auto it = mInts.find(key);
    return it == mInts.end() ? defaultValue : it->second;
}

void Settings::SetInt(const std::string& key, std::int32_t value) {
    // Setting a key under one type drops it from the other. After SetString("a", "x") and
    // SetInt("a", 5), GetString("a") returns its default.
    mStrings.erase(key);
    mInts[key] = value;
}

std::string Settings::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = mStrings.find(key);
    return it == mStrings.end() ? defaultValue : it->second;
}

void Settings::SetString(const std::string& key, std::string value) {
    mInts.erase(key);
    mStrings[key] = std::move(value);
}

// Looks in both maps, whatever the type. Load does not compare the two sections, so a file may
// bring the same key into both.
bool Settings::HasKey(const std::string& key) const { return mInts.count(key) || mStrings.count(key); }

void Settings::DeleteKey(const std::string& key) {
    mInts.erase(key);
    mStrings.erase(key);
}

void Settings::DeleteAll() {
    mInts.clear();
    mStrings.clear();
}

}  // namespace vr360
