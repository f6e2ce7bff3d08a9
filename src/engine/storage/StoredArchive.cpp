/*
 * Lets libzip read an archive through the file store's reader. Opening a path gets a reader, wraps
 * it in a heap-allocated state and hands that to a libzip source, whose callback answers libzip's
 * commands from the reader and a current offset. The state passes from this code to the source and
 * then, with the source, to the archive, so closing the archive frees the reader as well.
 */
#include "engine/storage/StoredArchive.h"

#include <memory>
#include <system_error>

#include "engine/storage/FileStore.h"

namespace vr360 {
namespace {

// State of one source. `error` keeps the last failure until libzip asks for it with
// ZIP_SOURCE_ERROR.
struct Source {
    std::unique_ptr<StoredFileReader> reader;
    zip_uint64_t offset = 0;
    zip_error_t error;
};

zip_int64_t Callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<Source*>(userdata);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            source->offset = 0;
            return 0;
        // Reads at the kept offset and advances it by what was really read; a result of 0 tells
        // libzip that the data has ended.
        case ZIP_SOURCE_READ: {
            std::error_code ec;
            const std::size_t got = source->reader->ReadAt(source->offset, data, static_cast<std::size_t>(length), ec);
            if (ec) {
                zip_error_set(&source->error, ZIP_ER_READ, ec.value());
                return -1;
            }
            source->offset += got;
            return static_cast<zip_int64_t>(got);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = source->reader->Size();
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_SEEK: {
            // libzip works out the target from the request in `data` and refuses one outside 0 to
            // the file's size, setting `error` itself.
            const zip_int64_t at = zip_source_seek_compute_offset(source->offset, source->reader->Size(), data, length,
                                                                  &source->error);
            if (at < 0) return -1;
            source->offset = static_cast<zip_uint64_t>(at);
            return 0;
        }
        case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(source->offset);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, data, length);
        case ZIP_SOURCE_FREE:
            // The last command a source receives; `source` must not be used after it.
            zip_error_fini(&source->error);
            delete source;
            return 0;
        // An empty file is no archive (libzip would take it for an empty one).
        case ZIP_SOURCE_ACCEPT_EMPTY: return 0;
        case ZIP_SOURCE_SUPPORTS:
            // libzip sends optional commands only when they are announced here, so the answer for
            // empty files needs its own bit.
            return ZIP_SOURCE_SUPPORTS_SEEKABLE | zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
        default:
            zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

zip_t* OpenStoredArchive(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    std::unique_ptr<StoredFileReader> reader = StoredFiles().Open(path, ec);
    if (!reader) {
        error = ec.message();
        return nullptr;
    }
    auto* state = new Source;
    state->reader = std::move(reader);
    zip_error_init(&state->error);
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_function_create(Callback, state, &zipError);
    // No source took over the state, so it is freed by hand here. ZIP_SOURCE_FREE does that once a
    // source exists.
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
        error = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return nullptr;
    }
    // On success the archive owns the source; on failure the source still belongs to this
    // function.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &zipError);
    if (!archive) {
        error = zip_error_strerror(&zipError);
        zip_source_free(source);  // frees the state too
    }
    zip_error_fini(&zipError);
    return archive;
}

}  // namespace vr360
