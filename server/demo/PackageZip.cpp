#include "server/demo/PackageZip.h"

#include <ctime>
#include <mutex>
#include <span>

#include <zip.h>

#include "engine/storage/AtomicFile.h"

namespace vr360::server::demo {
namespace {

// 2026-01-01 12:00 UTC: the time every entry carries.
constexpr std::time_t kEntryTime = 1767268800;

// The whole content of a memory source that an archive was closed into.
bool ReadSource(zip_source_t* source, std::vector<std::uint8_t>& bytes, std::string& error) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(source) != 0) {
        error = zip_error_strerror(zip_source_error(source));
        return false;
    }
    bytes.resize(static_cast<std::size_t>(stat.size));
    const zip_int64_t read = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
        error = "short read of the archive in memory";
        return false;
    }
    return true;
}

// libzip 1.7 fills two tables in zip_open_from_source lazily and without a lock (the source
// abilities that reading and writing an archive need): when two threads make their first
// archives at once, one can see the first table filled and the second not yet, take the source
// for read-only and refuse the new archive as "Read-only archive". The packages are made on
// several threads, so the tables are filled once, under a lock, before the first of them.
void FillLibzipTables() {
    static std::once_flag once;
    std::call_once(once, [] {
        zip_error_t error;
        zip_error_init(&error);
        if (zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error)) {
            if (zip_t* archive = zip_open_from_source(source, 0, &error)) {
                zip_discard(archive);  // frees the source with it
            } else {
                zip_source_free(source);
            }
        }
        zip_error_fini(&error);
    });
}

}  // namespace

// The archive is made in memory and then written under a temporary name of its own and renamed
// (AtomicFile), never by libzip on the target path: libzip decides from a stat of the target
// whether it may write there and stages its output in names of its own beside it, and a
// package is never seen half-written under its final name.
bool WritePackageZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries, std::string& error) {
    FillLibzipTables();
    zip_error_t openError;
    zip_error_init(&openError);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &openError);
    zip_t* archive = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &openError) : nullptr;
    if (!archive) {
        error = "cannot create " + file.string() + ": " + zip_error_strerror(&openError);
        zip_error_fini(&openError);
        if (memory) zip_source_free(memory);
        return false;
    }
    zip_error_fini(&openError);
    zip_source_keep(memory);  // kept past zip_close, which writes the archive into it
    struct SourceRelease {
        zip_source_t* source;
        ~SourceRelease() { zip_source_free(source); }
    } release{memory};
    auto fail = [&](const std::string& what) {
        error = what + ": " + zip_strerror(archive);
        zip_discard(archive);
        return false;
    };
    for (const ZipEntry& entry : entries) {
        zip_int64_t index = -1;
        if (!entry.bytes) {
            std::string name = entry.name;
            if (!name.empty() && name.back() == '/') name.pop_back();
            index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
            if (index < 0) return fail("cannot add " + entry.name);
        } else {
            zip_source_t* source = zip_source_buffer(archive, entry.bytes->data(), entry.bytes->size(), 0);
            if (!source) return fail("cannot add " + entry.name);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(source);
                return fail("cannot add " + entry.name);
            }
            const zip_int32_t method = entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
            if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0) != 0)
                return fail("cannot set the compression of " + entry.name);
        }
        if (zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kEntryTime, 0) != 0)
            return fail("cannot set the time of " + entry.name);
        // Plain Unix modes (rw-r--r--, rwxr-xr-x), as unzip and other tools expect of a package.
        const zip_uint32_t mode = entry.bytes ? 0100644 : 040755;
        if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16) != 0)
            return fail("cannot set the mode of " + entry.name);
    }
    if (zip_close(archive) != 0) return fail("cannot write " + file.string());
    std::vector<std::uint8_t> bytes;
    std::string readError;
    if (!ReadSource(memory, bytes, readError)) {
        error = "cannot write " + file.string() + ": " + readError;
        return false;
    }
    if (const std::error_code written = AtomicFile::Write(file, std::span<const std::uint8_t>(bytes))) {
        error = "cannot write " + file.string() + ": " + written.message();
        return false;
    }
    return true;
}

}  // namespace vr360::server::demo
