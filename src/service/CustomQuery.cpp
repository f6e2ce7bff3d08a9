#include "service/CustomQuery.h"

namespace vr360 {
namespace {

// Only spaces are escaped: the rest of the text goes to the backend as written.
std::string EscapeSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ') {
            out += "%20";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string CustomQuery::ToString() const {
    std::string text;
    if (!_filter.empty()) text += "?$filter=(" + EscapeSpaces(_filter) + ")";
    if (!_orderBy.empty()) {
        text += text.empty() ? "?" : "&";
        text += "$orderby=" + EscapeSpaces(_orderBy);
    }
    return text;
}

}  // namespace vr360
