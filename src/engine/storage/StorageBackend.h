#pragma once
// StorageBackend: how the data directory's files become durable, one implementation a platform.
// The engine's files are written with POSIX calls everywhere (AtomicFile, the installer's
// extraction, the thumbnail cache); what differs is when they are safe:
//   desktop  every write is already on the disk when it returns (fsync, rename, fsync of the
//            directory), so Persist has nothing left to do (PosixStorage.cpp);
//   browser  the files live in memory (IDBFS) until they are synced to the browser's storage:
//            Persist starts that sync.
// The engine calls Persist after each settings save; the app calls it after an install, the
// cleanup of a failed or cancelled one, a delete, and a sweep of what a cut install left have
// finished (Storage().Persist(...)).
// Installed files' bytes are the file store's (FileStore.h); Persist keeps the tree around them.
//
// Threads: main thread only (a browser's sync runs on its main thread); it returns at once, and
// a sync still running when the next Persist comes is followed by another.
// Ownership: the engine owns its backend (Storage()).
// Failures: a sync that fails is logged by the backend with `what`; the files in memory stay
// as they are and the next Persist tries again. Nothing here throws.

#include <memory>
#include <string_view>

namespace vr360 {

class Engine;

class StorageBackend {
public:
    virtual ~StorageBackend() = default;
    // What was just written under the data directory (`what` names it for the log: "settings",
    // "install", "cleanup", "delete") is to be kept when the app or the page goes away.
    virtual void Persist(std::string_view what) = 0;
};

// The platform's storage backend (desktop: PosixStorage.cpp; browser: web/PageStorage.cpp).
std::unique_ptr<StorageBackend> MakeStorageBackend();

// The current engine's storage backend (main thread).
StorageBackend& Storage();
StorageBackend& Storage(Engine& engine);

}  // namespace vr360
