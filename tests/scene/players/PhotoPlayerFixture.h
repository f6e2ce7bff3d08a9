#pragma once
// A photo player opened the way the content list opens it: a package under
// "Downlords/<id>/<name>" in the test's data directory, AppObject::movieURL() set to it, the scene
// loaded by name in the finger-drag mode (buttons are tapped).

#include <memory>
#include <string>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/media/AudioDevice.h"
#include "engine/scene/Scene.h"
#include "players/BasePlayerScene.h"
#include "scenes/SceneBuilders.h"
#include "support/EngineTestSupport.h"
#include "support/PhotoPackage.h"
#include "vr/VRButton.h"

namespace vr360::test {

class PhotoPlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterAllScenes(E().Scenes());
        for (const std::string& key : {Constants::GOGGLES_MODE, Constants::GYRO_MODE, Constants::VR_MODE}) {
            E().GetSettings().SetInt(key, 0);
        }
        mAudio = AudioDevice::Open(true);
        mPackage = std::make_unique<PhotoPackage>(mDataDir.Path() / "Downlords" / "42" / "show");
        AppObject::movieURL() = mPackage->Dir().string();
    }
    void TearDown() override {
        EngineTest::TearDown();
        mAudio.reset();
    }

    template <class Script>
    Script* Open(const std::string& sceneName) {
        LoadAndRun(sceneName);
        auto* script = S().FindComponent<Script>();
        if (!script) return nullptr;
        mBase = script;
        EXPECT_TRUE(RunUntil([script] { return script->FirstPhotoSettled() && !script->PhotoBusy(); }));
        return script;
    }

    // The number of the photo in the sphere's texture (0: none, the texture is blank).
    int OnView() const {
        const PixelImage& image = mBase->GetTexture()->CpuImage();
        if (image.IsEmpty()) return 0;
        const std::uint8_t* p = image.Pixel(image.width / 2, image.height / 2);
        return PhotoNumberOf({p[0], p[1], p[2]});
    }

    // A tap on the named button, as the finger-drag mode selects it.
    void Press(const std::string& name) {
        SceneObject* object = S().Find(name);
        ASSERT_NE(object, nullptr) << name;
        object->GetComponent<VRButton>()->HandleTap();
    }

    std::unique_ptr<AudioDevice> mAudio;
    std::unique_ptr<PhotoPackage> mPackage;
    BasePlayerScene* mBase = nullptr;
};

}  // namespace vr360::test
