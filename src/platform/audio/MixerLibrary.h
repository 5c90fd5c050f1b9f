#pragma once
// The SDL_mixer functions the music player and the sound effects call. The desktop game loads the library when the
// audio device first opens, after the first frame: with its MIDI synthesizer it brings some
// fifty shared libraries, which would otherwise all load before the window shows anything.
// The browser build links it.

#include <SDL_mixer.h>

#include <string>

namespace rg {

struct MixerLibrary {
    decltype(&Mix_Init) Init = nullptr;
    decltype(&Mix_Quit) Quit = nullptr;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_GetSoundFonts) GetSoundFonts = nullptr;
    decltype(&Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&Mix_VolumeMusic) VolumeMusic = nullptr;
    // Sound effects, on the mixer's channels beside the music.
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&Mix_VolumeChunk) VolumeChunk = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_QuerySpec) QuerySpec = nullptr;
};

// The library, loaded on the first call; null, with `error` saying why, when it cannot be.
const MixerLibrary* LoadMixerLibrary(std::string& error);
// The library while the audio device is open, else null.
const MixerLibrary* OpenMixer();

}  // namespace rg
