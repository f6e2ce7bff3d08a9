#pragma once
// Settings: the persistent key/value store of integers and strings.
//
// Values live in memory; Save() writes them to one JSON file atomically (AtomicFile: a
// temporary file in the same directory, fsync, rename, fsync of the directory), so a crash or a
// full disk leaves the old file or the new one, never a mix. Strings that are no valid UTF-8
// are saved with U+FFFD in place of the bad bytes. Load() reads the file: a missing file gives
// an empty store (every Get returns its default); a file that is corrupt or cut short, larger
// than kMaxFileBytes, or no regular file (a FIFO, a device, a directory: opened without
// waiting, never read) is logged, moved aside as "<file>.corrupt", and the store starts empty.
// Neither ever throws.
// Both first sweep the temporary files that a save killed before its rename left beside the
// file (AtomicFile::SweepTemporaries: never one that a running save holds).
//
// After a save that succeeded, the store calls its after-save hook (the engine's: the storage
// backend persists the file, StorageBackend.h).
//
// Threads: main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace vr360 {

class Settings {
public:
    // A few keys take a few hundred bytes; a megabyte is no settings file.
    static constexpr std::uintmax_t kMaxFileBytes = 1u << 20;

    Settings() = default;
    explicit Settings(std::filesystem::path file) : mFile(std::move(file)) {}

    const std::filesystem::path& GetFile() const { return mFile; }
    void SetFile(std::filesystem::path file) { mFile = std::move(file); }
    void SetAfterSave(std::function<void()> afterSave) { mAfterSave = std::move(afterSave); }

    // Replaces the values in memory with those of the file (see above). True when a file was read.
    bool Load();
    // Writes every value to the file; false (with a log line) when the disk refused.
    bool Save() const;

    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
    void SetInt(const std::string& key, std::int32_t value);
    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
    void SetString(const std::string& key, std::string value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

private:
    std::filesystem::path mFile;
    std::function<void()> mAfterSave;
    std::map<std::string, std::int32_t> mInts;
    std::map<std::string, std::string> mStrings;
};

}  // namespace vr360
