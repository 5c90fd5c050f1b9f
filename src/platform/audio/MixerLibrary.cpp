#include "platform/audio/MixerLibrary.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace rg {

namespace {

#ifdef __EMSCRIPTEN__

MixerLibrary Linked() {
    return {&Mix_Init,    &Mix_Quit,      &Mix_OpenAudio, &Mix_CloseAudio, &Mix_GetSoundFonts,
            &Mix_LoadMUS, &Mix_FreeMusic, &Mix_PlayMusic, &Mix_HaltMusic,  &Mix_VolumeMusic};
}

#else

constexpr const char* kLibraryFile = "libSDL2_mixer-2.0.so.0";

template <typename Function>
bool Bind(void* library, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) error = std::string(kLibraryFile) + " has no " + name;
    return function != nullptr;
}

bool Load(MixerLibrary& mix, std::string& error) {
    void* library = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);  // kept for the process's life
    if (!library) {
        const char* why = dlerror();
        error = why ? why : std::string("cannot load ") + kLibraryFile;
        return false;
    }
    return Bind(library, "Mix_Init", mix.Init, error) && Bind(library, "Mix_Quit", mix.Quit, error) &&
           Bind(library, "Mix_OpenAudio", mix.OpenAudio, error) &&
           Bind(library, "Mix_CloseAudio", mix.CloseAudio, error) &&
           Bind(library, "Mix_GetSoundFonts", mix.GetSoundFonts, error) &&
           Bind(library, "Mix_LoadMUS", mix.LoadMUS, error) && Bind(library, "Mix_FreeMusic", mix.FreeMusic, error) &&
           Bind(library, "Mix_PlayMusic", mix.PlayMusic, error) &&
           Bind(library, "Mix_HaltMusic", mix.HaltMusic, error) &&
           Bind(library, "Mix_VolumeMusic", mix.VolumeMusic, error);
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
    static const bool loaded = Load(mix, failure);
    if (!loaded) error = failure;
    return loaded ? &mix : nullptr;
#endif
}

}  // namespace rg
