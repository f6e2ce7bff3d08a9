// The desktop's head pose: the gyroscope through SDL's sensor API when the machine has one (a
// tablet or a convertible), else mouse look and the arrow keys (DesktopPoseSource). The browser
// build links its own OpenPlatformPoseSource instead of this file.

#include <SDL.h>

#include "engine/Log.h"
#include "engine/xr/HeadTracking.h"

namespace vr360 {

std::unique_ptr<HeadPoseSource> OpenPlatformPoseSource() {
    if (auto sensor = SensorPoseSource::Open()) return sensor;
    return std::make_unique<DesktopPoseSource>();
}

std::unique_ptr<SensorPoseSource> SensorPoseSource::Open() {
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return nullptr;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_GYRO) continue;
        if (SDL_Sensor* sensor = SDL_SensorOpen(i)) {
            Log::Info(std::string("Head tracking: gyroscope ") + (SDL_SensorGetName(sensor) ? SDL_SensorGetName(sensor) : ""));
            return std::unique_ptr<SensorPoseSource>(new SensorPoseSource(sensor));
        }
    }
    SDL_QuitSubSystem(SDL_INIT_SENSOR);
    return nullptr;
}

SensorPoseSource::~SensorPoseSource() {
    SDL_SensorClose(static_cast<SDL_Sensor*>(mSensor));
    SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

void SensorPoseSource::Update(const Input&, float deltaSeconds) {
    SDL_SensorUpdate();
    float data[3] = {0, 0, 0};
    if (SDL_SensorGetData(static_cast<SDL_Sensor*>(mSensor), data, 3) != 0) return;
    // Device axes (portrait: x right, y up, z out of the screen; right-handed, rad/s) turned to
    // a landscape screen and then to the engine's left-handed frame with z into the screen.
    const glm::vec3 omega(data[1], -data[0], data[2]);
    const float rate = glm::length(omega);
    if (rate <= 1e-6f || deltaSeconds <= 0.0f) return;
    mOrientation = glm::normalize(mOrientation * glm::angleAxis(rate * deltaSeconds, omega / rate));
}

}  // namespace vr360
