#pragma once
// AppObject: the app-wide state that crosses scene loads, held in class-wide fields so that any
// scene script reads and writes it without a reference to the instance.
//
// The fields belong to the run: they are kept in the current engine (Engine::Owned), start at
// their start values when an engine is made and go with it, so a second engine (a new run, the
// next test) shares none of them. Each field is reached as AppObject::name(), a reference to the
// current engine's value.
//
// The first scene object that carries AppObject survives every later scene load and, when it is
// created, restores isGoggles, isGyroFlg and isVRMode from the settings store (default 1, any
// value other than 0 is true; on a machine whose head pose comes from no motion sensor the
// defaults of isGyroFlg and isVRMode are 0: a first run there starts hand-held with drag). A
// later copy destroys its own object and changes nothing.
//
// Threads: main thread only, with an engine current. The records in selectedChannelDto /
// selectedContentDto are shared with the list that the catalogue service delivered; nothing
// copies them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ViewLink.h"
#include "core/ViewingMode.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class ChannelDto;
class ContentDto;

class AppObject : public Behaviour {
    VR360_CLONEABLE(AppObject)
public:
    // A string that may be none (none is not the empty string).
    using OptString = std::optional<std::string>;

    // The class-wide fields, in their order; each is the current engine's (see the top).
    static OptString& beforeScene();
    static OptString& beforeScene_channel();
    static OptString& beforeScene_help();
    static OptString& beforeScene_license();
    static bool& isGoggles();
    static bool& isVRMode();
    static bool& isGyroFlg();
    static bool& isReticleFlg();
    static std::shared_ptr<ChannelDto>& selectedChannelDto();
    static std::shared_ptr<ContentDto>& selectedContentDto();
    static float& cameraAngle();
    static OptString& movieURL();
    static std::int32_t& channelCurrentPageNo();
    static std::int32_t& contentCurrentPageNo();
    // A link being opened (`vr360 --open`): the content the content list opens once its list
    // has come, and the view its player starts in (each taken once by whoever uses it).
    static OptString& openContentId();
    static std::optional<ViewLink>& openView();

    // What isVRMode and isGyroFlg say together, now.
    static ViewingMode CurrentViewingMode() { return ViewingModeOf(isVRMode(), isGyroFlg()); }

    // The one surviving instance; none before the first was created (or after it was destroyed).
    static AppObject* GetInstance();

    void Awake() override;

private:
    struct ClassFields;
    static ClassFields& Fields();
};

}  // namespace vr360
