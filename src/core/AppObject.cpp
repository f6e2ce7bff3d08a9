#include "core/AppObject.h"

#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/xr/HeadTracking.h"
#include "engine/scene/SceneObject.h"
#include "service/ChannelDto.h"
#include "service/ContentDto.h"

namespace vr360 {

AppObject* AppObject::GetInstance() { return sharedInstance.Get(); }

void AppObject::ResetClassFields() {
    sharedInstance.Reset();
    beforeScene.reset();
    beforeScene_channel.reset();
    beforeScene_help.reset();
    beforeScene_license.reset();
    isGoggles = false;
    isVRMode = false;
    isGyroFlg = false;
    isReticleFlg = true;
    selectedChannelDto.reset();
    selectedContentDto.reset();
    cameraAngle = 0.0f;
    movieURL.reset();
    channelCurrentPageNo = 1;
    contentCurrentPageNo = 1;
    openContentId.reset();
    openView.reset();
}

void AppObject::Awake() {
    if (sharedInstance) {
        GetSceneObject()->Destroy();
        return;
    }
    sharedInstance = this;
    GetScene()->KeepOnLoad(GetSceneObject());

    const Settings& settings = Engine::Current().GetSettings();
    // A first run starts in the viewer, made for a phone; a machine whose head pose does not
    // come from motion sensors (a desktop, a browser without device orientation) can follow no
    // head, so its first run starts hand-held with drag instead.
    const int firstRunDefault = HeadTracking::Current().Source().FollowsDeviceMotion() ? 1 : 0;
    isGoggles = settings.GetInt(Constants::GOGGLES_MODE, 1) != 0;
    isGyroFlg = settings.GetInt(Constants::GYRO_MODE, firstRunDefault) != 0;
    isVRMode = settings.GetInt(Constants::VR_MODE, firstRunDefault) != 0;
}

}  // namespace vr360
