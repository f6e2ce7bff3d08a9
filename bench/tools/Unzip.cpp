// vr360-bench-unzip ARCHIVE DIR    extracts ARCHIVE into DIR with the app's zip extractor (the
//                                  one that installs packages), every check included; prints the
//                                  files and bytes written, exits 1 when the extraction fails
#include <cstdio>

#include "engine/storage/ZipExtractor.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vr360-bench-unzip ARCHIVE DIR\n");
        return 2;
    }
    const vr360::ZipExtractResult result = vr360::ZipExtractor::Extract(argv[1], argv[2]);
    if (!result) {
        std::fprintf(stderr, "vr360-bench-unzip: %s: %s\n", result.entry.c_str(), result.error.c_str());
        return 1;
    }
    std::printf("%zu files, %llu bytes\n", result.filesWritten, static_cast<unsigned long long>(result.bytesWritten));
    return 0;
}
