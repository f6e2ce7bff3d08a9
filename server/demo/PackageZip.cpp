#include "server/demo/PackageZip.h"

#include <ctime>

#include <zip.h>

namespace vr360::server::demo {
namespace {

// 2026-01-01 12:00 UTC: the time every entry carries.
constexpr std::time_t kEntryTime = 1767268800;

}  // namespace

bool WritePackageZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries, std::string& error) {
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = "cannot create " + file.string() + ": " + zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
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
    return true;
}

}  // namespace vr360::server::demo
