/*
 * Reads a hotspot manifest, a JSON array, into HotspotDto records, going down from hotspot to
 * triggers, to their click actions and to the actions' parameters. Each level returns false at the
 * first problem and leaves a message in the shared `error`, which the levels above pass on
 * unchanged. One record serves all triggers of its hotspot, so values read later replace earlier
 * ones.
 */
#include "package/HotspotManifest.h"

#include "package/ManifestValues.h"
#include "package/PackageFiles.h"

namespace vr360 {

namespace {

// The action decides which keys are read. For any other action, or none, the parameters need only
// be objects and their contents are ignored.
bool ReadParams(const nlohmann::json& params, const std::optional<std::string>& action, HotspotDto& out,
                std::string& error) {
    for (const nlohmann::json& param : params) {
        if (!param.is_object()) {
            error = "a parameter is not an object";
            return false;
        }
        // Made anew for each parameter, so a name read from one is not carried into the next.
        std::optional<std::string> text;
        // An empty optional equals no string, so a missing action matches neither branch.
        if (action == "pagemove") {
            if (!ReadOptionalString(param, "transitionFileName", text, error)) return false;
            out.TransitionFilename(text);
        } else if (action == "popup") {
            float ath = 0.0f;
            float atv = 0.0f;
            if (!ReadOptionalString(param, "popup_img", text, error)) return false;
            if (!ReadRequiredFloat(param, "popup_ath", ath, error)) return false;
            if (!ReadRequiredFloat(param, "popup_atv", atv, error)) return false;
            // Stored only after all three values were read, so a bad angle does not leave half a
            // popup in the record.
            out.PopupImg(text);
            out.Popup_ath(ath);
            out.Popup_atv(atv);
        }
    }
    return true;
}

bool ReadTriggers(const nlohmann::json& triggers, HotspotDto& out, std::string& error) {
    for (const nlohmann::json& trigger : triggers) {
        if (!trigger.is_object()) {
            error = "a trigger is not an object";
            return false;
        }
        const nlohmann::json* onClick = RequiredArray(trigger, "onClick", error);
        if (!onClick) return false;
        for (const nlohmann::json& actionObject : *onClick) {
            if (!actionObject.is_object()) {
                error = "an action is not an object";
                return false;
            }
            std::optional<std::string> action;
            if (!ReadOptionalString(actionObject, "action", action, error)) return false;
            const nlohmann::json* params = RequiredArray(actionObject, "params", error);
            if (!params) return false;
            // Without an action nothing tells which keys the parameters should have, so they are
            // refused; an action object with neither a name nor parameters passes.
            if (!action && !params->empty()) {
                error = "\"action\" is missing for its parameters";
                return false;
            }
            // The last action wins: with "popup" followed by "pagemove", the record says
            // "pagemove" but still holds the popup values.
            out.Action(action);
            if (!ReadParams(*params, action, out, error)) return false;
        }
    }
    return true;
}

bool ReadHotspot(const nlohmann::json& object, HotspotDto& out, std::string& error) {
    if (!object.is_object()) {
        error = "a hotspot is not an object";
        return false;
    }
    std::optional<std::string> text;
    if (!ReadOptionalString(object, "fileName", text, error)) return false;
    out.Filename(text);
    if (!ReadOptionalString(object, "hotspotFileName", text, error)) return false;
    // The name is read as optional and then demanded here, unlike "fileName", which may be absent.
    if (!text) {
        error = "\"hotspotFileName\" is missing";
        return false;
    }
    out.HotspotFilename(text);
    float value = 0.0f;
    if (!ReadRequiredFloat(object, "hotspot_ath", value, error)) return false;
    out.Hotspot_ath(value);
    if (!ReadRequiredFloat(object, "hotspot_atv", value, error)) return false;
    out.Hotspot_atv(value);
    if (!ReadRequiredFloat(object, "hotspot_depth", value, error)) return false;
    out.Hotspot_depth(value);
    const nlohmann::json* triggers = RequiredArray(object, "trigger_events", error);
    if (!triggers) return false;
    // Triggers come last, so the hotspot's own values are already in the record when an action is
    // read.
    return ReadTriggers(*triggers, out, error);
}

}  // namespace

HotspotManifest ReadHotspotManifest(std::string_view text) {
    HotspotManifest manifest;
    std::string error;
    std::optional<nlohmann::json> doc = ReadTopLevelArray(text, error);
    // Text that gives no top-level array yields an empty list and the reader's message.
    if (!doc) {
        manifest.error = error;
        return manifest;
    }
    for (const nlohmann::json& object : *doc) {
        HotspotDto hotspot;
        // Reading stops at the first bad hotspot, but those before it stay: if the third of five
        // fails, the result holds two and an error. A caller that wants all or nothing must look
        // at `error`, not at the list.
        if (!ReadHotspot(object, hotspot, manifest.error)) return manifest;
        manifest.hotspots.push_back(std::move(hotspot));
    }
    return manifest;
}

}  // namespace vr360
