/*
 * Unpacks a zip archive into a directory under limits on names, entry types, sizes, compression
 * ratio and disk space. A run opens the archive, checks all entries into a plan, makes the target
 * directory and then carries the plan out in archive order. The first failure ends the run and is
 * recorded in the one result that all steps share. Sizes in the headers are merely claims, so the
 * limits are applied to them while planning and again to the real bytes while writing. A failed
 * run removes the file it was writing, but files and directories finished before that stay for the
 * caller to deal with.
 */
#include "engine/storage/ZipExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "engine/Log.h"
#include "engine/storage/EntryNames.h"
#include "engine/storage/KillPoint.h"
#include "engine/storage/FileStore.h"
#include "engine/storage/SafeName.h"
#include "engine/storage/StoredArchive.h"

namespace vr360 {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

// zip_discard closes without writing anything back to the archive.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
// An open entry reads through its archive and must be closed before it; WriteFile does so by
// holding the entry in a local.
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// One entry as checked: where it goes and what it is.
struct Planned {
    zip_uint64_t index = 0;
    std::string name;      // as in the archive
    std::string relative;  // without a directory entry's trailing "/"
    // Set by a trailing "/" in the name or by a Unix directory mode in the attributes.
    bool isDirectory = false;
    zip_uint64_t declaredSize = 0;
    // Tells a declared size of 0 from a header that gives none; without a size, declaredSize stays
    // 0 and the real bytes are not compared with it.
    bool hasDeclaredSize = false;
    zip_uint64_t compressedSize = 0;
    bool hasCompressedSize = false;
};

// A name that some entry takes (its own, or a directory above it), as first seen.
struct Taken {
    // Spelled as first seen, while the map's key is case-folded; comparing the two spellings shows
    // names that differ only in case.
    std::string relative;
    // The full name of the entry that made the claim, for messages: "a/b.txt" may be the one that
    // took "a".
    std::string entry;
    bool isDirectory = false;
};

// An entry's name for a message: SafeName's quoting, and for a name that is no UTF-8 every
// byte outside printable ASCII as \xNN, so the line stays valid text.
std::string QuoteName(const std::string& name) {
    if (EntryNames::IsValidUtf8(name)) return SafeName::Quote(name);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            // The high four bits come first, then the low four: byte 0xE9 gives 'e' and '9', so it
            // is written as \xe9.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Rounds up to whole blocks: with blocks of 4096, 4096 bytes stay 4096 and 4097 become 8192. Zero
// bytes need no block, and a block size of 0 turns rounding off.
std::uint64_t WholeBlocks(std::uint64_t bytes, std::uint64_t block) {
    return block == 0 ? bytes : (bytes / block + (bytes % block != 0)) * block;
}

// A used-up quota (EDQUOT) and a file size limit (EFBIG) count as no room too, like a disk that is
// really full.
bool IsFullDisk(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Does one extraction and is then spent, since the plan and the result are not reset.
class Extraction {
public:
    Extraction(const fs::path& archive, const fs::path& dir, const ZipExtractOptions& options)
        : mArchivePath(archive), mDir(dir), mOptions(options) {}

    ZipExtractResult Run() {
        // The order matters: planning needs the open archive, and the target directory is made
        // only after the plan has passed, so a refused archive does not even leave an empty
        // directory.
        if (!Open() || !Plan() || !MakeTarget()) return Finish();
        for (const Planned& entry : mPlan) {
            if (!(entry.isDirectory ? MakeDirectories(entry, entry.relative) : WriteFile(entry))) return Finish();
        }
        mResult.ok = true;
        return Finish();
    }

private:
    // For an archive that breaks a rule; Failed is for work that went wrong. Both fill in the
    // result and return false, so that a caller can record the failure and leave in one statement.
    // An empty `entry` means that the archive as a whole is at fault.
    bool Refuse(const std::string& entry, ZipFailure failure, const std::string& rule) {
        mResult.entry = entry;
        mResult.failure = failure;
        mResult.error = entry.empty() ? "refused archive: " + rule : "refused entry " + QuoteName(entry) + ": " + rule;
        return false;
    }
    bool Failed(const std::string& entry, ZipFailure failure, const std::string& what) {
        mResult.entry = entry;
        mResult.failure = failure;
        mResult.error = entry.empty() ? what : "entry " + QuoteName(entry) + ": " + what;
        return false;
    }
    // A failed write: a full disk is told apart from other disk failures.
    bool WriteFailed(const std::string& entry, const std::string& what) {
        // Reads errno, so nothing that may change it can come between the failed call and this
        // one.
        return WriteFailed(entry, what, std::error_code(errno, std::generic_category()));
    }
    bool WriteFailed(const std::string& entry, const std::string& what, const std::error_code& error) {
        // The errno values have their meaning only in the generic category; the same number from
        // another category could be a different error.
        const bool full = error.category() == std::generic_category() && IsFullDisk(error.value());
        return Failed(entry, full ? ZipFailure::NoRoom : ZipFailure::Disk, what + ": " + error.message());
    }

    // Each way out of Run passes here, so a failure is logged once, with the archive's path.
    ZipExtractResult Finish() {
        if (!mResult.ok) {
            Log::Error("ZipExtractor: " + mArchivePath.string() + ": " + mResult.error);
        }
        return mResult;
    }

    bool Open() {
        std::string text;
        mArchive.reset(OpenStoredArchive(mArchivePath, text));
        if (!mArchive) return Failed({}, ZipFailure::Archive, "cannot open the archive: " + text);
        return true;
    }

    // Checks every entry; nothing is written until all have passed.
    bool Plan() {
        const zip_int64_t count = zip_get_num_entries(mArchive.get(), 0);
        // Checked before the loop, so an archive with far too many entries costs no work for each
        // of them.
        if (mOptions.maxEntries && count > 0 && static_cast<std::uint64_t>(count) > *mOptions.maxEntries) {
            return Refuse({}, ZipFailure::TooManyEntries, std::to_string(count) + " entries, more than the " +
                                                               std::to_string(*mOptions.maxEntries) + " allowed");
        }
        // Keyed by the folded name, so that "Data" and "data" meet in one slot.
        std::map<std::string, Taken> taken;  // folded name -> who took it
        zip_uint64_t declaredTotal = 0;
        zip_uint64_t compressedTotal = 0;  // of the files whose compressed size is known
        zip_uint64_t ratedTotal = 0;       // their declared sizes
        std::uint64_t roomNeeded = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            Planned entry;
            entry.index = static_cast<zip_uint64_t>(i);
            // The bytes as stored: a guess from an old code page would turn any bytes into a name.
            const char* name = zip_get_name(mArchive.get(), entry.index, ZIP_FL_ENC_RAW);
            if (!name) return Failed({}, ZipFailure::Archive, "cannot read the name of entry " + std::to_string(i));
            entry.name = name;
            // Comes before the other checks, which put the name into paths and messages.
            if (!EntryNames::IsValidUtf8(entry.name)) return Refuse(entry.name, ZipFailure::NotUtf8, "the name is no valid UTF-8");
            // Must come before CheckData, which skips the size limits for directories and so needs
            // isDirectory settled.
            if (!CheckEntry(entry)) return false;
            if (!CheckData(entry)) return false;

            if (!entry.isDirectory) {
                declaredTotal += entry.declaredSize;
                // An unsigned sum that wraps around ends up smaller than the number just added,
                // which the second comparison catches; otherwise a huge declared size could bring
                // the total back under the cap.
                if (mOptions.maxTotalBytes && (declaredTotal > *mOptions.maxTotalBytes || declaredTotal < entry.declaredSize)) {
                    return Refuse(entry.name, ZipFailure::TotalTooLarge,
                                  "declared sizes exceed the cap of " + std::to_string(*mOptions.maxTotalBytes) + " bytes");
                }
                // Counted in whole blocks, as files take up the disk. With blocks of 4096, a
                // 1-byte file in one new directory needs 8192 bytes: a block for the file and,
                // added by Take, one for the directory.
                roomNeeded += WholeBlocks(entry.declaredSize, mOptions.blockBytes);
                if (entry.hasCompressedSize) {
                    // Both totals take in the same files; one without a compressed size would
                    // raise only one side of the ratio.
                    compressedTotal += entry.compressedSize;
                    ratedTotal += entry.declaredSize;
                }
            }
            // An entry claims its own name and each directory above it: "a/b/c.txt" claims
            // "a/b/c.txt" as a file, then "a" and "a/b" as directories. Archives need not list
            // directories as entries, so clashes with them would otherwise go unseen.
            if (!Take(taken, entry.relative, entry.isDirectory, entry.name, roomNeeded)) return false;
            for (std::size_t slash = entry.relative.find('/'); slash != std::string::npos;
                 slash = entry.relative.find('/', slash + 1)) {
                if (!Take(taken, entry.relative.substr(0, slash), true, entry.name, roomNeeded)) return false;
            }
            mPlan.push_back(std::move(entry));
        }
        // Catches many small entries that each stay under the floor of the single-entry check.
        // With a floor of 1000000 and a ratio of 100, 2000000 bytes from 10000 are refused, as 100
        // times 10000 is only 1000000. A compressed total of 0 counts as 1.
        if (mOptions.maxCompressionRatio && mOptions.archiveRatioFloorBytes && ratedTotal > *mOptions.archiveRatioFloorBytes &&
            static_cast<double>(ratedTotal) >
                *mOptions.maxCompressionRatio * static_cast<double>(std::max<zip_uint64_t>(compressedTotal, 1))) {
            return Refuse({}, ZipFailure::CompressionRatio,
                          "the entries together declare a compression ratio over " + RatioText() + " (" +
                              std::to_string(ratedTotal) + " bytes from " + std::to_string(compressedTotal) + ")");
        }
        if (mOptions.roomBytes && roomNeeded > *mOptions.roomBytes) {
            return Refuse({}, ZipFailure::NoRoom, "not enough free space: the entries need " + std::to_string(roomNeeded) +
                                                      " bytes, the disk offers " + std::to_string(*mOptions.roomBytes));
        }
        return true;
    }

    // Claims `relative` for `entryName`; refuses a second file of that name (also in another
    // case) and a file where a directory is needed. A directory may be named by many entries.
    bool Take(std::map<std::string, Taken>& taken, const std::string& relative, bool isDirectory,
              const std::string& entryName, std::uint64_t& roomNeeded) {
        // try_emplace leaves an existing claim as it was, so `it` then points to the first taker.
        auto [it, fresh] = taken.try_emplace(EntryNames::FoldCase(relative), Taken{relative, entryName, isDirectory});
        if (fresh) {
            // A directory is charged one block when first claimed, not again for each entry inside
            // it.
            if (isDirectory) roomNeeded += mOptions.blockBytes;
            return true;
        }
        // The checks run from the general to the special: first file against directory, then
        // spelling, then a plain repeat. "Data/x" followed by "data/y" is refused at the second,
        // because "data" is already claimed as "Data"; the two would be one directory on some
        // disks and two on others.
        const Taken& first = it->second;
        if (first.isDirectory != isDirectory) {
            // Name the file: it is the entry that stands in the way.
            const std::string& file = isDirectory ? first.entry : entryName;
            return Refuse(file, ZipFailure::FileDirectoryClash, "a file where another entry needs a directory");
        }
        if (first.relative != relative) {
            return Refuse(entryName, ZipFailure::DuplicateName,
                          "the same name as " + SafeName::Quote(first.entry) + " once case is folded");
        }
        if (isDirectory) return true;
        return Refuse(entryName, ZipFailure::DuplicateName, "a second entry of that name");
    }

    // The entry's encryption, method and declared sizes.
    bool CheckData(Planned& entry) {
        // libzip marks in `valid` which fields it has filled in; each one is tested before its
        // value is used.
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(mArchive.get(), entry.index, ZIP_FL_UNCHANGED, &stat) != 0) {
            return Failed(entry.name, ZipFailure::Archive, std::string("cannot read its header: ") + zip_strerror(mArchive.get()));
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            return Refuse(entry.name, ZipFailure::Encrypted, "encrypted entry");
        }
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0)) {
            return Refuse(entry.name, ZipFailure::UnknownMethod,
                          "compression method " + std::to_string(stat.comp_method) + " is not supported");
        }
        if (stat.valid & ZIP_STAT_SIZE) {
            entry.declaredSize = stat.size;
            entry.hasDeclaredSize = true;
        }
        if (stat.valid & ZIP_STAT_COMP_SIZE) {
            entry.compressedSize = stat.comp_size;
            entry.hasCompressedSize = true;
        }
        // A directory entry's data is not written out, so the size and ratio limits do not concern
        // it.
        if (entry.isDirectory) return true;
        // An entry without a declared size passes as 0 here; WriteFile applies the same limits to
        // the bytes it really reads.
        if (mOptions.maxEntryBytes && entry.declaredSize > *mOptions.maxEntryBytes) {
            return Refuse(entry.name, ZipFailure::EntryTooLarge, "declares " + std::to_string(entry.declaredSize) +
                                                                     " bytes, more than the " +
                                                                     std::to_string(*mOptions.maxEntryBytes) + " allowed");
        }
        if (OverRatio(entry, entry.declaredSize)) {
            return Refuse(entry.name, ZipFailure::CompressionRatio, "declares a compression ratio over " + RatioText());
        }
        return true;
    }

    // Serves both the declared size and the running count of real bytes. With a floor of 1000, a
    // ratio of 100 and 50 compressed bytes, 5000 bytes pass and 5001 do not. Up to the floor any
    // ratio is accepted, since tiny files may compress extremely well. A compressed size of 0
    // counts as 1.
    bool OverRatio(const Planned& entry, std::uint64_t bytes) const {
        if (!mOptions.maxCompressionRatio || !entry.hasCompressedSize || bytes <= mOptions.ratioFloorBytes) return false;
        const double compressed = static_cast<double>(std::max<zip_uint64_t>(entry.compressedSize, 1));
        return static_cast<double>(bytes) > *mOptions.maxCompressionRatio * compressed;
    }
    std::string RatioText() const {
        // The fraction is cut off, in the message alone: a limit of 2.5 reads "2 to 1" while the
        // check uses 2.5.
        return std::to_string(static_cast<long long>(mOptions.maxCompressionRatio.value_or(0))) + " to 1";
    }

    bool CheckEntry(Planned& entry) {
        std::string_view path = entry.name;
        // Just one "/" is removed, so "a//" still ends in one and is refused by the path check. A
        // lone "/" is left as it is and refused as absolute.
        if (path.size() > 1 && path.back() == '/') {
            entry.isDirectory = true;
            path.remove_suffix(1);
        }
        if (auto rule = SafeName::CheckRelativePath(path)) return Refuse(entry.name, ZipFailure::UnsafeName, *rule);
        entry.relative = std::string(path);
        // The caller's own rule sees the full name, with the trailing "/" of a directory.
        if (mOptions.nameRule) {
            if (auto rule = mOptions.nameRule(entry.name)) return Refuse(entry.name, ZipFailure::RefusedName, *rule);
        }

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Entries made on Unix keep the file mode in the upper 16 bits. Attributes of 0xA1FF0000
        // give 0xA1FF, whose type bits 0xA000 mean a symbolic link. For other systems these bits
        // have no such meaning and are not looked at.
        if (zip_file_get_external_attributes(mArchive.get(), entry.index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
            if (type == S_IFLNK) return Refuse(entry.name, ZipFailure::SpecialFile, "symbolic link");
            if (type == S_IFCHR || type == S_IFBLK) return Refuse(entry.name, ZipFailure::SpecialFile, "device file");
            if (type == S_IFIFO || type == S_IFSOCK) return Refuse(entry.name, ZipFailure::SpecialFile, "special file");
            // A directory by its mode counts as one even when its name has no trailing "/".
            if (type == S_IFDIR) entry.isDirectory = true;
        }
        return true;
    }

    bool MakeTarget() {
        std::error_code ec;
        KillPoint::Reached("make the extraction directory");
        fs::create_directories(mDir, ec);
        // create_directories need not report a path that already exists as something else, so the
        // type is checked separately.
        if (ec || !fs::is_directory(mDir, ec)) {
            return Failed({}, ec && IsFullDisk(ec.value()) ? ZipFailure::NoRoom : ZipFailure::Disk, "cannot make the directory " + mDir.string() + ": " +
                                  (ec ? ec.message() : std::string("not a directory")));
        }
        return true;
    }

    // Makes the directories of `relative` below the target one by one, never through a link.
    bool MakeDirectories(const Planned& entry, std::string_view relative) {
        fs::path at = mDir;
        std::size_t begin = 0;
        // For "a/b" `begin` goes 0, 2, 4: the first turn makes "a", the second "a/b", and 4 is
        // past the length of 3. `relative` is never empty here, because the name check refuses
        // empty paths and empty components.
        while (begin <= relative.size()) {
            std::size_t end = relative.find('/', begin);
            if (end == std::string_view::npos) end = relative.size();
            at /= std::string(relative.substr(begin, end - begin));
            begin = end + 1;

            struct stat info;
            // lstat looks at the link itself, where stat would follow it. A link found on the way
            // is removed and a real directory takes its place, so the files that follow stay below
            // the target.
            if (::lstat(at.c_str(), &info) == 0) {
                if (S_ISDIR(info.st_mode)) continue;
                if (!S_ISLNK(info.st_mode)) return Failed(entry.name, ZipFailure::Disk, "a file is in the way at " + at.string());
                if (::unlink(at.c_str()) != 0) return WriteFailed(entry.name, "cannot replace " + at.string());
            }
            KillPoint::Reached("make a directory of the package");
            if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return WriteFailed(entry.name, "cannot make " + at.string());
        }
        return true;
    }

    // Writes one file: makes its parent directories, clears the path, then copies the data block
    // by block while checking the real sizes. From the moment the file exists, each failure sets
    // `ok` to false and reaches the common end, which removes the partial file.
    bool WriteFile(const Planned& entry) {
        const std::size_t slash = entry.relative.rfind('/');
        if (slash != std::string::npos && !MakeDirectories(entry, std::string_view(entry.relative).substr(0, slash))) {
            return false;
        }
        const fs::path target = mDir / entry.relative;
        struct stat info;
        // Whatever file or link holds the path is removed first, because the POSIX store's Create
        // refuses an existing one. Removing a link does not touch what it points to.
        if (::lstat(target.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) return Failed(entry.name, ZipFailure::Disk, "a directory is in the way at " + target.string());
            if (::unlink(target.c_str()) != 0) return WriteFailed(entry.name, "cannot replace " + target.string());
        }

        // Opened before the file is created, so an entry that libzip cannot open leaves nothing on
        // the disk.
        EntryPtr source(zip_fopen_index(mArchive.get(), entry.index, 0));
        if (!source) return Failed(entry.name, ZipFailure::BadData, std::string("cannot read: ") + zip_strerror(mArchive.get()));
        KillPoint::Reached("create a file of the package");
        std::error_code created;
        std::unique_ptr<StoredFileWriter> file = StoredFiles().Create(target, created);
        if (!file) return WriteFailed(entry.name, "cannot create " + target.string(), created);

        std::vector<char> block(kBlockBytes);
        std::uint64_t entryBytes = 0;
        bool ok = true;
        while (ok) {
            // Asked once for each block, so a stop request waits for at most 64 KiB of data.
            if (mOptions.stop.stop_requested()) {
                ok = Failed(entry.name, ZipFailure::Cancelled, "cancelled");
                break;
            }
            const zip_int64_t got = zip_fread(source.get(), block.data(), block.size());
            if (got < 0) {
                ok = Failed(entry.name, ZipFailure::BadData, std::string("cannot read: ") + zip_file_strerror(source.get()));
                break;
            }
            // Reading goes on until 0 and not just up to the declared size: that reveals surplus
            // data, and libzip compares the checksum when it reaches the end.
            if (got == 0) break;
            entryBytes += static_cast<std::uint64_t>(got);
            // Counted before the write, so that a block over a limit never reaches the file. After
            // a failure the total can therefore include a block that was not written.
            mResult.bytesWritten += static_cast<std::uint64_t>(got);
            if (mOptions.maxTotalBytes && mResult.bytesWritten > *mOptions.maxTotalBytes) {
                ok = Refuse(entry.name, ZipFailure::TotalTooLarge,
                            "the data exceeds the cap of " + std::to_string(*mOptions.maxTotalBytes) + " bytes");
                break;
            }
            if (mOptions.maxEntryBytes && entryBytes > *mOptions.maxEntryBytes) {
                ok = Refuse(entry.name, ZipFailure::EntryTooLarge,
                            "the data exceeds the " + std::to_string(*mOptions.maxEntryBytes) + " bytes one entry may hold");
                break;
            }
            if (OverRatio(entry, entryBytes)) {
                ok = Refuse(entry.name, ZipFailure::CompressionRatio, "the data decompresses at a ratio over " + RatioText());
                break;
            }
            // Compares plain bytes, without rounding to blocks; this catches entries whose headers
            // gave no size for the plan to add up.
            if (mOptions.roomBytes && mResult.bytesWritten > *mOptions.roomBytes) {
                ok = Refuse(entry.name, ZipFailure::NoRoom, "not enough free space: the data exceeds the " +
                                                                std::to_string(*mOptions.roomBytes) + " bytes the disk offers");
                break;
            }
            // Stops at the first block past the declared size; data that ends too early is found
            // after the loop.
            if (entry.hasDeclaredSize && entryBytes > entry.declaredSize) {
                ok = Failed(entry.name, ZipFailure::BadData, "holds more than the " + std::to_string(entry.declaredSize) +
                                                                 " bytes its header says");
                break;
            }
            const char* at = block.data();
            std::size_t left = static_cast<std::size_t>(got);
            KillPoint::Reached("write a file of the package");
            if (const std::error_code written = file->Write(at, left)) {
                ok = WriteFailed(entry.name, "cannot write " + target.string(), written);
                break;
            }
        }
        if (ok) {
            // Closing can still report a write that failed late, so the file does not count as
            // written before this succeeds.
            if (const std::error_code closed = file->Close()) ok = WriteFailed(entry.name, "cannot write " + target.string(), closed);
        }
        // On a failure the file may still be open; destroying the writer closes it before the path
        // is removed.
        file.reset();
        // After the check in the loop, this can only mean too few bytes: a header of 100 with 80
        // read is a cut entry.
        if (ok && entry.hasDeclaredSize && entryBytes != entry.declaredSize) {
            ok = Failed(entry.name, ZipFailure::BadData, "holds " + std::to_string(entryBytes) + " bytes, its header says " +
                                        std::to_string(entry.declaredSize));
        }
        if (!ok) {
            ::unlink(target.c_str());
            return false;
        }
        ++mResult.filesWritten;
        return true;
    }

    fs::path mArchivePath;
    fs::path mDir;
    // A reference, so the caller's options must outlive this object; Extract uses it up within one
    // call.
    const ZipExtractOptions& mOptions;
    ArchivePtr mArchive;
    std::vector<Planned> mPlan;
    ZipExtractResult mResult;
};

}  // namespace

ZipExtractResult ZipExtractor::Extract(const fs::path& archive, const fs::path& dir, const ZipExtractOptions& options) {
    return Extraction(archive, dir, options).Run();
}

}  // namespace vr360
