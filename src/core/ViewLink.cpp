/*
 * Turns a view link into text and back: a content id, then optional fields after a question mark,
 * joined by ampersands. Parsing checks the id first, then takes the fields in any order and stops
 * at the first fault with an error sentence. Angles out of range are not faults; they are wrapped
 * or clamped once all fields are read. Formatting writes one decimal, so a round trip keeps values
 * only to a tenth.
 */
#include "core/ViewLink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

#include "engine/storage/SafeName.h"

namespace vr360 {

namespace {

std::optional<double> ParseNumber(const std::string& text) {
    // Plain decimals only (strtod would also take spaces, hex and "inf"); read in the "C" way.
    if (text.empty() || text.find_first_not_of("0123456789.-+eE") != std::string::npos) return std::nullopt;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    // The whole text must be used up: "1.5-2" stops at the second sign and is refused, as is
    // "1e999", which overflows.
    if (in.fail() || !in.eof() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out(text);
    // "30.0" becomes "30". A small negative such as -0.04 prints as "-0.0", is cut to "-0" and
    // then loses its sign.
    if (out.size() > 2 && out.ends_with(".0")) out.resize(out.size() - 2);
    if (out == "-0") out = "0";
    return out;
}

double WrapYaw(double degrees) {
    // The result lies from -180 up to but not including 180. fmod keeps the sign of its input,
    // hence the correction: 190 gives 370, 10, -170; -190 gives -10, 350, 170. 180 itself becomes
    // -180.
    double wrapped = std::fmod(degrees + 180.0, 360.0);
    if (wrapped < 0.0) wrapped += 360.0;
    return wrapped - 180.0;
}

}  // namespace

std::string ViewLink::Format() const {
    std::string text = contentId;
    char separator = '?';
    // Absent values are skipped, and the separator changes only once a field is written, so yaw 30
    // and fov 75.5 alone give "?yaw=30&fov=75.5".
    const auto add = [&](const char* name, const std::optional<double>& value) {
        if (!value) return;
        text += separator;
        text += name;
        text += '=';
        text += Number(*value);
        separator = '&';
    };
    add("t", seconds);
    add("yaw", yaw);
    add("pitch", pitch);
    add("fov", fov);
    return text;
}

ViewLinkParse ParseViewLink(const std::string& text) {
    ViewLinkParse result;
    const std::size_t query = text.find('?');
    ViewLink link;
    // Without a question mark the position is npos and the whole text is the id.
    link.contentId = text.substr(0, query);
    if (link.contentId.empty()) {
        result.error = "the link names no content";
        return result;
    }
    if (auto rule = SafeName::CheckComponent(link.contentId)) {
        result.error = "the content id " + SafeName::Quote(link.contentId) + " is refused (" + *rule + ")";
        return result;
    }
    if (query != std::string::npos) {
        const std::string fields = text.substr(query + 1);
        std::size_t at = 0;
        while (at <= fields.size()) {
            // The last field has no ampersand after it, so its end is the end of the text; the
            // next start then lies past it and ends the loop.
            const std::size_t end = std::min(fields.find('&', at), fields.size());
            const std::string field = fields.substr(at, end - at);
            at = end + 1;
            // Empty fields are allowed, as in "t=5&" or "t=5&&yaw=2".
            if (field.empty()) {
                if (end == fields.size()) break;
                continue;
            }
            // A field without an equals sign is all name; a known name is then refused below for
            // lack of a value.
            const std::size_t equals = field.find('=');
            const std::string name = field.substr(0, equals);
            std::optional<double>* slot = name == "t" ? &link.seconds
                                          : name == "yaw" ? &link.yaw
                                          : name == "pitch" ? &link.pitch
                                          : name == "fov" ? &link.fov
                                          : nullptr;
            if (!slot) {
                result.error = "the link has a field " + SafeName::Quote(name) + " (it takes t, yaw, pitch and fov)";
                return result;
            }
            // The slot is filled only after its value parses, so a filled one means a repeated
            // name.
            if (*slot) {
                result.error = "the link gives " + name + " twice";
                return result;
            }
            const std::optional<double> value =
                equals == std::string::npos ? std::nullopt : ParseNumber(field.substr(equals + 1));
            if (!value || (name == "t" && *value < 0.0)) {
                result.error = "the link's " + name + " is no " + (name == "t" ? "time in seconds" : "number of degrees");
                return result;
            }
            *slot = *value;
        }
    }
    // Time has no upper limit here, as the parser doesn't know the content's length.
    if (link.yaw) link.yaw = WrapYaw(*link.yaw);
    if (link.pitch) link.pitch = std::clamp(*link.pitch, -ViewLink::kMaxPitchDegrees, ViewLink::kMaxPitchDegrees);
    if (link.fov) link.fov = std::clamp(*link.fov, ViewLink::kMinFieldOfView, ViewLink::kMaxFieldOfView);
    // Reached only when every field was accepted, so an error never comes with a half-filled link.
    result.link = std::move(link);
    return result;
}

}  // namespace vr360
