// FileCalls in the browser: emscripten's libc has neither call. The page's file system is its
// own, in memory, with no other process beside it: the caller's two-step rename is safe there,
// and there is no disk to start writing to.
#include "engine/storage/FileCalls.h"

#include <cerrno>

namespace vr360 {

bool RenameNoReplace(const char*, const char*) {
    errno = ENOSYS;
    return false;
}

void StartWriteBack(int) {}

}  // namespace vr360
