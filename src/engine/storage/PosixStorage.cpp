// The desktop's storage: POSIX files on a disk. AtomicFile and the install staging flush what
// they write (fsync, rename, fsync of the directory) before they report it done, so nothing is
// left to persist afterwards. The browser build links its own MakeStorageBackend instead (web/PageStorage.cpp).

#include "engine/storage/FileStore.h"
#include "engine/storage/StorageBackend.h"

namespace vr360 {
namespace {

class PosixStorage : public StorageBackend {
public:
    void Persist(std::string_view) override {}
};

}  // namespace

std::unique_ptr<StorageBackend> MakeStorageBackend() { return std::make_unique<PosixStorage>(); }

// Installed files are plain files on the disk.
std::unique_ptr<FileStore> MakeFileStore() { return MakePosixFileStore(); }

}  // namespace vr360
