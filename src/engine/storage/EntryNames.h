#pragma once
// EntryNames: two rules for the names inside a package beyond SafeName: the bytes must be valid
// UTF-8, and two names may not be the same once case is folded (on a file system that ignores
// case, as phones' shared storage often does, they would land on one file).
//
// FoldCase maps upper-case letters to lower case for ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic, the scripts package file names are written in; other characters stay as they are.
// Input that is no valid UTF-8 is returned unchanged.
//
// Threads: any; pure functions.

#include <string>
#include <string_view>

namespace vr360 {

class EntryNames {
public:
    // True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points above
    // U+10FFFF).
    static bool IsValidUtf8(std::string_view text);
    // `text` with its case folded (see above).
    static std::string FoldCase(std::string_view text);
};

}  // namespace vr360
