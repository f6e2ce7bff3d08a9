#include "engine/storage/StorageBackend.h"

#include "engine/Engine.h"

namespace vr360 {
namespace {

// An engine's storage backend, made on first use.
struct StorageContext {
    std::unique_ptr<StorageBackend> backend = MakeStorageBackend();
};

}  // namespace

StorageBackend& Storage(Engine& engine) { return *engine.Owned<StorageContext>().backend; }
StorageBackend& Storage() { return Storage(Engine::Current()); }

}  // namespace vr360
