/*
 * Finds the storage backend that belongs to an engine, by default the current one.
 */
#include "engine/storage/StorageBackend.h"

#include "engine/Engine.h"

namespace vr360 {

StorageBackend& Storage(Engine& engine) { return OwnedBackend<StorageBackend, MakeStorageBackend>(engine); }
StorageBackend& Storage() { return Storage(Engine::Current()); }

}  // namespace vr360
