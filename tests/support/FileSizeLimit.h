#pragma once
// FileSizeLimit: a disk that fills, for this process. While it lives, no file this process
// writes may grow past the limit (RLIMIT_FSIZE; root ignores permissions, not this limit), and
// SIGXFSZ is ignored, so a write past it fails with EFBIG instead of ending the process. The
// limit and the handler before it come back when it goes.

#include <sys/resource.h>

#include <csignal>

namespace vr360::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

}  // namespace vr360::test
