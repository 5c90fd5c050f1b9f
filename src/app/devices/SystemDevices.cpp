#include "app/devices/DeviceBackends.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundEffects.h"
#include "platform/device/Share.h"
#include "platform/device/Vibrator.h"
#include "platform/device/WebDevices.h"

namespace {

struct SystemDevices : DeviceBackends {
    // The player lets go of the mixer before the device closes, and all of it before SDL_Quit.
    // The page keeps its audio device for its whole life (a watched game's runtime follows the
    // game's): SDL's browser backend may still run a closed device's audio callback, which then
    // divides by zero in the mixer.
    ~SystemDevices() override {
        music.reset();
        effects.reset();
#ifndef __EMSCRIPTEN__
        rg::QuitAudioDevice();
#endif
        vibrator.reset();
        share.reset();
    }
};

}  // namespace

std::unique_ptr<DeviceBackends> MakeSystemDevices(bool deferAudioDevice, std::string&) {
    auto devices = std::make_unique<SystemDevices>();
    if (!deferAudioDevice) rg::InitAudioDevice();  // silent music, with a warning, without a device
    devices->music = std::make_unique<rg::SdlMusicPlayer>();
    devices->effects = std::make_unique<rg::SdlSoundEffects>();
#ifdef __EMSCRIPTEN__
    devices->vibrator = std::make_unique<rg::WebVibrator>();
    devices->share = std::make_unique<rg::WebShareSheet>();
#else
    devices->vibrator = std::make_unique<rg::SdlVibrator>();
    devices->share = std::make_unique<rg::ClipboardShareSheet>();
#endif
    return devices;
}
