/*
 * Fills a device set with simulated backends, all four of them, so no pointer in it is null.
 */
#include "app/devices/DeviceBackends.h"

#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundEffects.h"
#include "platform/device/Share.h"
#include "platform/device/Vibrator.h"

// Defined here, where the backends' headers are included: the unique_ptr members need complete
// types to delete them.
DeviceBackends::DeviceBackends() = default;
DeviceBackends::~DeviceBackends() = default;

std::unique_ptr<DeviceBackends> MakeHeadlessDevices(bool hasVibrator) {
    auto devices = std::make_unique<DeviceBackends>();
    devices->music = std::make_unique<rg::HeadlessMusicPlayer>();
    devices->effects = std::make_unique<rg::HeadlessSoundEffects>();
    devices->vibrator = std::make_unique<rg::HeadlessVibrator>(hasVibrator);
    devices->share = std::make_unique<rg::HeadlessShareSheet>();
    return devices;
}
