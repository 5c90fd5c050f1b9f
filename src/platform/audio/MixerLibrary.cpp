/*
 * Fills a table of SDL_mixer functions, so that callers reach the mixer the same way on both
 * builds. In the browser build the table holds linked addresses; elsewhere the shared library is
 * opened and each function bound by name on the first request.
 */
#include "platform/audio/MixerLibrary.h"

#ifndef __EMSCRIPTEN__
#include "platform/core/SharedLibrary.h"
#endif

namespace rg {

namespace {

#ifdef __EMSCRIPTEN__

MixerLibrary Linked() {
    // The values are positional: they must follow the order of the fields in MixerLibrary.
    return {&Mix_Init,        &Mix_Quit,          &Mix_OpenAudio, &Mix_CloseAudio,       &Mix_GetSoundFonts,
            &Mix_LoadMUS,     &Mix_FreeMusic,     &Mix_PlayMusic, &Mix_HaltMusic,        &Mix_VolumeMusic,
            &Mix_LoadWAV_RW,  &Mix_QuickLoad_RAW, &Mix_FreeChunk, &Mix_PlayChannelTimed, &Mix_VolumeChunk,
            &Mix_HaltChannel, &Mix_QuerySpec};
}

#else

bool Load(MixerLibrary& mix, std::string& error) {
    // Static, so the library object outlives this call, as the pointers bound from it do.
    static SharedLibrary library;
    if (!library.Open("libSDL2_mixer-2.0.so.0", error)) return false;
    // Binding stops at the first missing symbol and may leave the table half filled;
    // LoadMixerLibrary then gives out null instead of the table.
    return library.Bind("Mix_Init", mix.Init, error) && library.Bind("Mix_Quit", mix.Quit, error) &&
           library.Bind("Mix_OpenAudio", mix.OpenAudio, error) &&
           library.Bind("Mix_CloseAudio", mix.CloseAudio, error) &&
           library.Bind("Mix_GetSoundFonts", mix.GetSoundFonts, error) &&
           library.Bind("Mix_LoadMUS", mix.LoadMUS, error) && library.Bind("Mix_FreeMusic", mix.FreeMusic, error) &&
           library.Bind("Mix_PlayMusic", mix.PlayMusic, error) && library.Bind("Mix_HaltMusic", mix.HaltMusic, error) &&
           library.Bind("Mix_VolumeMusic", mix.VolumeMusic, error) &&
           library.Bind("Mix_LoadWAV_RW", mix.LoadWAV_RW, error) &&
           library.Bind("Mix_QuickLoad_RAW", mix.QuickLoad_RAW, error) &&
           library.Bind("Mix_FreeChunk", mix.FreeChunk, error) &&
           library.Bind("Mix_PlayChannelTimed", mix.PlayChannelTimed, error) &&
           library.Bind("Mix_VolumeChunk", mix.VolumeChunk, error) &&
           library.Bind("Mix_HaltChannel", mix.HaltChannel, error) &&
           library.Bind("Mix_QuerySpec", mix.QuerySpec, error);
}

#endif

}  // namespace

const MixerLibrary* LoadMixerLibrary(std::string& error) {
#ifdef __EMSCRIPTEN__
    static_cast<void>(error);  // linked: it cannot fail
    static const MixerLibrary linked = Linked();
    return &linked;
#else
    static MixerLibrary mix;
    static std::string failure;
    // The load is tried once per process. A failure is remembered, and later callers get the same
    // message without another attempt.
    static const bool loaded = Load(mix, failure);
    if (!loaded) error = failure;
    return loaded ? &mix : nullptr;
#endif
}

}  // namespace rg
