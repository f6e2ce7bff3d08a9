#include "vr/TestSpin.h"

#include <string>

#include "engine/Log.h"
#include "engine/StdCompat.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {
namespace {
// Shortest text that reads back as the same float, as a float's default text form.
std::string FloatText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
}  // namespace

void TestSpin::Update() {
    SceneObject* camera = mCamera.Get();
    if (!camera) return;
    const glm::vec3 angles = camera->GetTransform().GetLocalEulerAngles();
    Log::Info("カメラ x:" + FloatText(angles.x));
    Log::Info("カメラ y:" + FloatText(angles.y));
    Log::Info("カメラ z:" + FloatText(angles.z));
}

}  // namespace vr360
