#pragma once
// FileCalls: the Linux file-system calls without a POSIX form that storage uses, one
// implementation a platform (FileCalls.cpp on Linux, web/FileCalls.cpp in the browser, whose
// libc lacks them).
//
// Threads: any; each is one system call.

namespace vr360 {

// Renames `from` to `to` only when `to` does not exist, in one step (renameat2 with
// RENAME_NOREPLACE). Returns false with errno set: EEXIST or ENOTEMPTY when `to` exists, EINVAL
// or ENOSYS when the platform or the file system cannot do it (the caller then checks and
// renames in two steps).
bool RenameNoReplace(const char* from, const char* to);

// Asks the system to start writing the open file's dirty pages to the disk, without waiting
// (sync_file_range); a hint, so nothing is reported.
void StartWriteBack(int fd);

}  // namespace vr360
