/*
 * Holds the state that scenes share and restores three of its flags at start. The accessors all go
 * through Fields(), which finds the one ClassFields of the current engine, so they work without an
 * AppObject instance but not without an engine. The instance matters for Awake: the first one
 * registers itself, outlives scene loads and reads the settings, and later ones remove themselves.
 */
#include "core/AppObject.h"

#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/xr/HeadTracking.h"
#include "engine/scene/SceneObject.h"
#include "service/ChannelDto.h"
#include "service/ContentDto.h"

namespace vr360 {

// The initialisers are the values a run starts with; Awake replaces only the instance and the
// three mode flags. Page numbers count from 1.
struct AppObject::ClassFields {
    ComponentRef<AppObject> sharedInstance;
    OptString beforeScene;
    OptString beforeScene_channel;
    OptString beforeScene_help;
    OptString beforeScene_license;
    bool isGoggles = false;
    bool isVRMode = false;
    bool isGyroFlg = false;
    bool isReticleFlg = true;
    std::shared_ptr<ChannelDto> selectedChannelDto;
    std::shared_ptr<ContentDto> selectedContentDto;
    float cameraAngle = 0.0f;
    OptString movieURL;
    std::int32_t channelCurrentPageNo = 1;
    std::int32_t contentCurrentPageNo = 1;
    OptString openContentId;
    std::optional<ViewLink> openView;
};

// Looked up anew on each call. A reference obtained through it is valid only as long as that
// engine, so it should not be kept in a static or carried over to another run.
AppObject::ClassFields& AppObject::Fields() { return Engine::Current().Owned<ClassFields>(); }

AppObject::OptString& AppObject::beforeScene() { return Fields().beforeScene; }
AppObject::OptString& AppObject::beforeScene_channel() { return Fields().beforeScene_channel; }
AppObject::OptString& AppObject::beforeScene_help() { return Fields().beforeScene_help; }
AppObject::OptString& AppObject::beforeScene_license() { return Fields().beforeScene_license; }
bool& AppObject::isGoggles() { return Fields().isGoggles; }
bool& AppObject::isVRMode() { return Fields().isVRMode; }
bool& AppObject::isGyroFlg() { return Fields().isGyroFlg; }
bool& AppObject::isReticleFlg() { return Fields().isReticleFlg; }
std::shared_ptr<ChannelDto>& AppObject::selectedChannelDto() { return Fields().selectedChannelDto; }
std::shared_ptr<ContentDto>& AppObject::selectedContentDto() { return Fields().selectedContentDto; }
float& AppObject::cameraAngle() { return Fields().cameraAngle; }
AppObject::OptString& AppObject::movieURL() { return Fields().movieURL; }
std::int32_t& AppObject::channelCurrentPageNo() { return Fields().channelCurrentPageNo; }
std::int32_t& AppObject::contentCurrentPageNo() { return Fields().contentCurrentPageNo; }
AppObject::OptString& AppObject::openContentId() { return Fields().openContentId; }
std::optional<ViewLink>& AppObject::openView() { return Fields().openView; }

AppObject* AppObject::GetInstance() { return Fields().sharedInstance.Get(); }

void AppObject::Awake() {
    ClassFields& fields = Fields();
    // Returning before the settings are read matters: a scene that carries its own copy can load
    // again in mid-run, and rereading would overwrite modes changed since the start.
    if (fields.sharedInstance) {
        GetSceneObject()->Destroy();
        return;
    }
    fields.sharedInstance = this;
    // Without this the object would go with its scene at the next load, and the shared instance
    // with it.
    GetScene()->KeepOnLoad(GetSceneObject());

    const Settings& settings = Engine::Current().GetSettings();
    // A first run starts in the viewer, made for a phone; a machine whose head pose does not
    // come from motion sensors (a desktop, a browser without device orientation) can follow no
    // head, so its first run starts hand-held with drag instead.
    const int firstRunDefault = HeadTracking::Current().Source().FollowsDeviceMotion() ? 1 : 0;
    // The default counts only when nothing is stored. On a desktop's first run isGoggles becomes
    // true and the other two false; a stored 1 for the gyro turns it on there all the same.
    fields.isGoggles = settings.GetInt(Constants::GOGGLES_MODE, 1) != 0;
    fields.isGyroFlg = settings.GetInt(Constants::GYRO_MODE, firstRunDefault) != 0;
    fields.isVRMode = settings.GetInt(Constants::VR_MODE, firstRunDefault) != 0;
}

}  // namespace vr360
