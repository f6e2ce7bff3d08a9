// FileCalls on Linux.
#include "engine/storage/FileCalls.h"

#include <fcntl.h>
#include <stdio.h>

namespace vr360 {

bool RenameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
}

// Offset 0 with length 0 covers the file from its start through its end, whatever its size.
void StartWriteBack(int fd) { ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

}  // namespace vr360
