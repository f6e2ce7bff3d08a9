/*
 * Holds the values of one hotspot between reading the manifest and using them; it checks nothing
 * itself. Each value has a getter and a setter of the same name, told apart by the argument.
 * Strings are optional, so a missing one differs from an empty one, while numbers start at 0 and
 * cannot show whether they were set. ReadHotspotManifest fills the record and makes the checks.
 */
#pragma once
// HotspotDto: one hotspot of a photo's hotspot manifest, as read (see HotspotManifest.h).
// A plain record; any thread.

#include <optional>
#include <string>

namespace vr360 {

class HotspotDto {
public:
    using OptString = std::optional<std::string>;

    // The string getters return a reference into this record, so it must not be kept longer than
    // the record.
    const OptString& Filename() const { return mFilename; }
    // Taken by value and moved in, so a caller can hand over a temporary without a copy.
    void Filename(OptString value) { mFilename = std::move(value); }
    const OptString& HotspotFilename() const { return mHotspotFilename; }
    void HotspotFilename(OptString value) { mHotspotFilename = std::move(value); }
    float Hotspot_ath() const { return mHotspot_ath; }
    void Hotspot_ath(float value) { mHotspot_ath = value; }
    float Hotspot_atv() const { return mHotspot_atv; }
    void Hotspot_atv(float value) { mHotspot_atv = value; }
    float Hotspot_depth() const { return mHotspot_depth; }
    void Hotspot_depth(float value) { mHotspot_depth = value; }
    const OptString& Action() const { return mAction; }
    void Action(OptString value) { mAction = std::move(value); }
    // The manifest reader sets this only for the action "pagemove".
    const OptString& TransitionFilename() const { return mTransitionFilename; }
    void TransitionFilename(OptString value) { mTransitionFilename = std::move(value); }
    const OptString& PopupImg() const { return mPopup_img; }
    void PopupImg(OptString value) { mPopup_img = std::move(value); }
    float Popup_ath() const { return mPopup_ath; }
    void Popup_ath(float value) { mPopup_ath = value; }
    float Popup_atv() const { return mPopup_atv; }
    void Popup_atv(float value) { mPopup_atv = value; }

private:
    OptString mFilename;
    OptString mHotspotFilename;
    float mHotspot_ath = 0.0f;
    float mHotspot_atv = 0.0f;
    float mHotspot_depth = 0.0f;
    OptString mAction;
    OptString mTransitionFilename;
    OptString mPopup_img;
    // The popup angles are read together with the popup image, for the action "popup"; with any
    // other action alone they stay 0.
    float mPopup_ath = 0.0f;
    float mPopup_atv = 0.0f;
};

}  // namespace vr360
