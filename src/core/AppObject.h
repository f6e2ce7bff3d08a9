#pragma once
// AppObject: the app-wide state that crosses scene loads, held in class-wide fields so that any
// scene script reads and writes it without a reference to the instance.
//
// The first scene object that carries AppObject survives every later scene load and, when it is
// created, restores isGoggles, isGyroFlg and isVRMode from the settings store (default 1, any
// value other than 0 is true; on a machine whose head pose comes from no motion sensor the
// defaults of isGyroFlg and isVRMode are 0: a first run there starts hand-held with drag). A
// later copy destroys its own object and changes nothing.
//
// Threads: main thread only. The records in selectedChannelDto / selectedContentDto are shared
// with the list that the catalogue service delivered; nothing copies them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ViewingMode.h"
#include "core/ViewLink.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class ChannelDto;
class ContentDto;

class AppObject : public Behaviour {
    VR360_CLONEABLE(AppObject)
public:
    // A string that may be none (none is not the empty string).
    using OptString = std::optional<std::string>;

    static inline OptString beforeScene;
    static inline OptString beforeScene_channel;
    static inline OptString beforeScene_help;
    static inline OptString beforeScene_license;
    static inline bool isGoggles = false;
    static inline bool isVRMode = false;
    static inline bool isGyroFlg = false;
    static inline bool isReticleFlg = true;
    static inline std::shared_ptr<ChannelDto> selectedChannelDto;
    static inline std::shared_ptr<ContentDto> selectedContentDto;
    static inline float cameraAngle = 0.0f;
    static inline OptString movieURL;
    static inline std::int32_t channelCurrentPageNo = 1;
    static inline std::int32_t contentCurrentPageNo = 1;
    // A link being opened (`vr360 --open`): the content the content list opens once its list
    // has come, and the view its player starts in (each taken once by whoever uses it).
    static inline OptString openContentId;
    static inline std::optional<ViewLink> openView;

    // What isVRMode and isGyroFlg say together, now.
    static ViewingMode CurrentViewingMode() { return ViewingModeOf(isVRMode, isGyroFlg); }

    // The one surviving instance; none before the first was created (or after it was destroyed).
    static AppObject* GetInstance();

    // Puts every class-wide field back to its start value (a new run; tests).
    static void ResetClassFields();

    void Awake() override;

private:
    static inline ComponentRef<AppObject> sharedInstance;
};

}  // namespace vr360
