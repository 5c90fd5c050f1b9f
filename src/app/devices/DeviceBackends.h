#pragma once
// The device backends one run of the game uses. The headless ones simulate a phone (with a
// vibrator unless told otherwise) and record what they are asked; the system ones use the sound
// card, a game controller's rumble and the clipboard, or in a web page the browser's vibration and
// share calls. A program links one maker of the system backends: SystemDevices.cpp, or
// NoSystemDevices.cpp in a program that runs headless only and so loads nothing of SDL.
#include <memory>
#include <string>

namespace rg {
class MusicPlayer;
class SoundEffects;
class Vibrator;
class ShareSheet;
}  // namespace rg

struct DeviceBackends {
    std::unique_ptr<rg::MusicPlayer> music;
    std::unique_ptr<rg::SoundEffects> effects;
    std::unique_ptr<rg::Vibrator> vibrator;
    std::unique_ptr<rg::ShareSheet> share;

    DeviceBackends();
    virtual ~DeviceBackends();
    DeviceBackends(const DeviceBackends&) = delete;
    DeviceBackends& operator=(const DeviceBackends&) = delete;
};

std::unique_ptr<DeviceBackends> MakeHeadlessDevices(bool hasVibrator);
// Opens the audio device unless `deferAudioDevice` (the caller opens it later). Null, with a
// message, in a program that runs headless only.
std::unique_ptr<DeviceBackends> MakeSystemDevices(bool deferAudioDevice, std::string& error);
