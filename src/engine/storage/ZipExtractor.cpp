#include "engine/storage/ZipExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "engine/Log.h"
#include "engine/storage/SafeName.h"

namespace vr360 {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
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
    bool isDirectory = false;
    zip_uint64_t declaredSize = 0;
    bool hasDeclaredSize = false;
};

std::string ErrnoText() { return std::error_code(errno, std::generic_category()).message(); }

class Extraction {
public:
    Extraction(const fs::path& archive, const fs::path& dir, const ZipExtractOptions& options)
        : mArchivePath(archive), mDir(dir), mOptions(options) {}

    ZipExtractResult Run() {
        if (!Open() || !Plan() || !MakeTarget()) return Finish();
        for (const Planned& entry : mPlan) {
            if (!(entry.isDirectory ? MakeDirectories(entry, entry.relative) : WriteFile(entry))) return Finish();
        }
        mResult.ok = true;
        return Finish();
    }

private:
    bool Refuse(const std::string& entry, const std::string& rule) {
        mResult.entry = entry;
        mResult.error = "refused entry " + SafeName::Quote(entry) + ": " + rule;
        return false;
    }
    bool Failed(const std::string& entry, const std::string& what) {
        mResult.entry = entry;
        mResult.error = entry.empty() ? what : "entry " + SafeName::Quote(entry) + ": " + what;
        return false;
    }

    ZipExtractResult Finish() {
        if (!mResult.ok) {
            Log::Error("ZipExtractor: " + mArchivePath.string() + ": " + mResult.error);
        }
        return mResult;
    }

    bool Open() {
        int code = 0;
        mArchive.reset(zip_open(mArchivePath.c_str(), ZIP_RDONLY, &code));
        if (!mArchive) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            return Failed({}, "cannot open the archive: " + text);
        }
        return true;
    }

    // Checks every entry; nothing is written until all have passed.
    bool Plan() {
        const zip_int64_t count = zip_get_num_entries(mArchive.get(), 0);
        std::map<std::string, std::string> files;   // relative path -> entry name
        std::set<std::string> directories;          // every directory some entry needs
        zip_uint64_t declaredTotal = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            Planned entry;
            entry.index = static_cast<zip_uint64_t>(i);
            const char* name = zip_get_name(mArchive.get(), entry.index, ZIP_FL_ENC_GUESS);
            if (!name) return Failed({}, "cannot read the name of entry " + std::to_string(i));
            entry.name = name;
            if (!CheckEntry(entry)) return false;

            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(mArchive.get(), entry.index, 0, &stat) == 0) {
                if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
                    return Refuse(entry.name, "encrypted entry");
                }
                if (stat.valid & ZIP_STAT_SIZE) {
                    entry.declaredSize = stat.size;
                    entry.hasDeclaredSize = true;
                }
            }
            if (!entry.isDirectory) {
                declaredTotal += entry.declaredSize;
                if (mOptions.maxTotalBytes && (declaredTotal > *mOptions.maxTotalBytes || declaredTotal < entry.declaredSize)) {
                    return Refuse(entry.name, "declared sizes exceed the cap of " +
                                                  std::to_string(*mOptions.maxTotalBytes) + " bytes");
                }
                files[entry.relative] = entry.name;
            } else {
                directories.insert(entry.relative);
            }
            for (std::size_t slash = entry.relative.find('/'); slash != std::string::npos;
                 slash = entry.relative.find('/', slash + 1)) {
                directories.insert(entry.relative.substr(0, slash));
            }
            mPlan.push_back(std::move(entry));
        }
        for (const auto& [relative, name] : files) {
            if (directories.count(relative)) return Refuse(name, "a file where another entry needs a directory");
        }
        return true;
    }

    bool CheckEntry(Planned& entry) {
        std::string_view path = entry.name;
        if (path.size() > 1 && path.back() == '/') {
            entry.isDirectory = true;
            path.remove_suffix(1);
        }
        if (auto rule = SafeName::CheckRelativePath(path)) return Refuse(entry.name, *rule);
        entry.relative = std::string(path);

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(mArchive.get(), entry.index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
            if (type == S_IFLNK) return Refuse(entry.name, "symbolic link");
            if (type == S_IFCHR || type == S_IFBLK) return Refuse(entry.name, "device file");
            if (type == S_IFIFO || type == S_IFSOCK) return Refuse(entry.name, "special file");
            if (type == S_IFDIR) entry.isDirectory = true;
        }
        return true;
    }

    bool MakeTarget() {
        std::error_code ec;
        fs::create_directories(mDir, ec);
        if (ec || !fs::is_directory(mDir, ec)) {
            return Failed({}, "cannot make the directory " + mDir.string() + ": " +
                                  (ec ? ec.message() : std::string("not a directory")));
        }
        return true;
    }

    // Makes the directories of `relative` below the target one by one, never through a link.
    bool MakeDirectories(const Planned& entry, std::string_view relative) {
        fs::path at = mDir;
        std::size_t begin = 0;
        while (begin <= relative.size()) {
            std::size_t end = relative.find('/', begin);
            if (end == std::string_view::npos) end = relative.size();
            at /= std::string(relative.substr(begin, end - begin));
            begin = end + 1;

            struct stat info;
            if (::lstat(at.c_str(), &info) == 0) {
                if (S_ISDIR(info.st_mode)) continue;
                if (!S_ISLNK(info.st_mode)) return Failed(entry.name, "a file is in the way at " + at.string());
                if (::unlink(at.c_str()) != 0) return Failed(entry.name, "cannot replace " + at.string() + ": " + ErrnoText());
            }
            if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) {
                return Failed(entry.name, "cannot make " + at.string() + ": " + ErrnoText());
            }
        }
        return true;
    }

    bool WriteFile(const Planned& entry) {
        const std::size_t slash = entry.relative.rfind('/');
        if (slash != std::string::npos && !MakeDirectories(entry, std::string_view(entry.relative).substr(0, slash))) {
            return false;
        }
        const fs::path target = mDir / entry.relative;
        struct stat info;
        if (::lstat(target.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) return Failed(entry.name, "a directory is in the way at " + target.string());
            if (::unlink(target.c_str()) != 0) return Failed(entry.name, "cannot replace " + target.string() + ": " + ErrnoText());
        }

        EntryPtr source(zip_fopen_index(mArchive.get(), entry.index, 0));
        if (!source) return Failed(entry.name, std::string("cannot read: ") + zip_strerror(mArchive.get()));
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return Failed(entry.name, "cannot create " + target.string() + ": " + ErrnoText());

        std::vector<char> block(kBlockBytes);
        std::uint64_t entryBytes = 0;
        bool ok = true;
        while (ok) {
            if (mOptions.stop.stop_requested()) {
                ok = Failed(entry.name, "cancelled");
                break;
            }
            const zip_int64_t got = zip_fread(source.get(), block.data(), block.size());
            if (got < 0) {
                ok = Failed(entry.name, std::string("cannot read: ") + zip_file_strerror(source.get()));
                break;
            }
            if (got == 0) break;
            entryBytes += static_cast<std::uint64_t>(got);
            mResult.bytesWritten += static_cast<std::uint64_t>(got);
            if (mOptions.maxTotalBytes && mResult.bytesWritten > *mOptions.maxTotalBytes) {
                ok = Refuse(entry.name, "the data exceeds the cap of " + std::to_string(*mOptions.maxTotalBytes) + " bytes");
                break;
            }
            if (entry.hasDeclaredSize && entryBytes > entry.declaredSize) {
                ok = Failed(entry.name, "holds more than the " + std::to_string(entry.declaredSize) +
                                            " bytes its header says");
                break;
            }
            const char* at = block.data();
            std::size_t left = static_cast<std::size_t>(got);
            while (left > 0) {
                const ssize_t written = ::write(fd, at, left);
                if (written < 0) {
                    if (errno == EINTR) continue;
                    ok = Failed(entry.name, "cannot write " + target.string() + ": " + ErrnoText());
                    break;
                }
                at += written;
                left -= static_cast<std::size_t>(written);
            }
        }
        if (::close(fd) != 0 && ok) ok = Failed(entry.name, "cannot write " + target.string() + ": " + ErrnoText());
        if (ok && entry.hasDeclaredSize && entryBytes != entry.declaredSize) {
            ok = Failed(entry.name, "holds " + std::to_string(entryBytes) + " bytes, its header says " +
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
