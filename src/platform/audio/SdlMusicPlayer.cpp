/*
 * Plays looping music through one process-wide mixer, whose single music stream is shared by all
 * players. A player's Play makes it the owner, and Sound starts its track if the device is open;
 * if not, InitAudioDevice starts the owner's track once it is. A player's own calls that halt the
 * music or set its volume check for ownership first, so a former owner cannot disturb its
 * successor. Tracks are decoded on first play and kept until QuitAudioDevice.
 */
#include "platform/audio/MusicPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <unordered_map>

#include "platform/Facades.h"
#include "platform/audio/MixerLibrary.h"
#include "platform/audio/SoundEffects.h"

namespace rg {
namespace {

// Process-wide audio state: it outlives every player and every scene load.
struct AudioState {
    bool open = false;
    bool warned = false;                // a silent-music warning was given since the device last opened
    // Stays set after the device closes, so `open`, not this pointer, tells whether the mixer can
    // be used.
    const MixerLibrary* mix = nullptr;  // loaded when the device first opens
    std::unordered_map<std::string, Mix_Music*> tracks;  // by canonical path
    SdlMusicPlayer* owner = nullptr;                     // the player the mixer's music belongs to

    ~AudioState() {
        // After SDL_Quit the mixer's memory is no longer ours to free.
        if (open && SDL_WasInit(SDL_INIT_AUDIO)) QuitAudioDevice();
    }
};

AudioState& Audio() {
    static AudioState state;
    return state;
}

void WarnSilent(const std::string& why) {
    if (Audio().warned) return;
    Audio().warned = true;
    Log::Warning(why + "; music is silent");
}

bool SoundfontAvailable(std::string& searched) {
    const char* list = Audio().mix->GetSoundFonts();
    if (!list || !*list) return true;  // none configured: the decoder's own default decides
    searched = list;
    std::stringstream paths(searched);
    std::string path;
    std::error_code ec;
    // For "a.sf2;;b.sf2" this tests a.sf2, skips the empty piece and tests b.sf2; one existing
    // file is enough.
    while (std::getline(paths, path, ';'))
        if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return true;
    return false;
}

// Different spellings of one file, such as music/a.mid and music/../music/a.mid, give one key and
// so share one decode. A path that cannot be resolved is its own key.
std::string TrackKey(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    return (ec ? file : canonical).string();
}

// The decoded track, decoding it on first use; null when it cannot be decoded.
Mix_Music* Track(const std::filesystem::path& file, bool warn) {
    AudioState& audio = Audio();
    const std::string key = TrackKey(file);
    if (const auto it = audio.tracks.find(key); it != audio.tracks.end()) return it->second;
    Mix_Music* music = audio.mix->LoadMUS(file.c_str());
    // A failure is not stored in `tracks`, so the next Sound tries the file again.
    if (!music) {
        if (warn) Log::Warning("Music track " + file.string() + " cannot be decoded: " + SDL_GetError());
        return nullptr;
    }
    audio.tracks.emplace(key, music);
    return music;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Device

bool InitAudioDevice() {
    AudioState& audio = Audio();
    if (audio.open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        WarnSilent(std::string("No audio device (") + SDL_GetError() + ")");
        return false;
    }
    std::string error;
    audio.mix = LoadMixerLibrary(error);
    if (!audio.mix) {
        WarnSilent("No audio mixer (" + error + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const MixerLibrary& mix = *audio.mix;
    mix.Init(MIX_INIT_MID | MIX_INIT_OGG);
    if (mix.OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        WarnSilent(std::string("No audio device (") + SDL_GetError() + ")");
        mix.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // A missing soundfont closes the whole device, so OpenMixer stays null and the sound effects
    // are silent too.
    if (std::string searched; !SoundfontAvailable(searched)) {
        WarnSilent("No soundfont found at " + searched);
        mix.CloseAudio();
        mix.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Must be set before the owner's Sound below, which returns at once while it is false.
    audio.open = true;
    audio.warned = false;
    if (audio.owner) audio.owner->Sound();  // a player that started before the device opened
    return true;
}

void QuitAudioDevice() {
    AudioState& audio = Audio();
    if (!audio.open) return;
    const MixerLibrary& mix = *audio.mix;
    mix.HaltMusic();
    // Must run while `open` is still true: FreeEffectChunks gets the mixer from OpenMixer, and
    // without it would forget the chunks instead of freeing them.
    FreeEffectChunks();
    for (auto& [key, music] : audio.tracks) mix.FreeMusic(music);
    audio.tracks.clear();
    // With no owner, reopening the device starts nothing until a player calls Play again.
    audio.owner = nullptr;
    mix.CloseAudio();
    mix.Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio.open = false;
}

bool AudioDeviceOpen() { return Audio().open; }

const MixerLibrary* OpenMixer() { return Audio().open ? Audio().mix : nullptr; }

// ---------------------------------------------------------------------------------------------
// SdlMusicPlayer

SdlMusicPlayer::~SdlMusicPlayer() {
    if (Audio().owner != this) return;
    if (Audio().open) Audio().mix->HaltMusic();
    // InitAudioDevice calls Sound through this pointer, so it must not outlive the player.
    Audio().owner = nullptr;
}

// Returns the clip's index, or -1 when the file fails its check. Paths are compared as spelled, so
// two spellings of a file become two clips, though Track decodes them once.
int SdlMusicPlayer::LoadClip(const std::filesystem::path& file) {
    if (const auto it = std::find(clips_.begin(), clips_.end(), file); it != clips_.end())
        return static_cast<int>(it - clips_.begin());
    if (!CheckMusicTrackFile(file)) return -1;
    // Decoded when first played: each decode opens the soundfont again, so start-up pays for
    // the first track only.
    return AddClip(file);
}

void SdlMusicPlayer::Play() {
    MusicPlayer::Play();
    if (!playing_) return;
    Audio().owner = this;
    Sound();
}

void SdlMusicPlayer::Sound() {
    if (!playing_ || Audio().owner != this || !Audio().open) return;
    Mix_Music* music = Track(clips_[static_cast<size_t>(clip_)], true);
    if (!music) return;
    // -1 repeats the track until it is halted or replaced.
    if (Audio().mix->PlayMusic(music, -1) != 0) {
        Log::Warning(std::string("Music track cannot be played: ") + SDL_GetError());
        return;
    }
    // The mixer has one music volume, which may still be the previous owner's.
    ApplyVolume();
}

void SdlMusicPlayer::Stop() {
    MusicPlayer::Stop();
    if (Audio().owner != this) return;
    if (Audio().open) Audio().mix->HaltMusic();
    Audio().owner = nullptr;
}

void SdlMusicPlayer::SetMute(bool mute) {
    MusicPlayer::SetMute(mute);
    ApplyVolume();
}

void SdlMusicPlayer::SetVolume(float volume) {
    MusicPlayer::SetVolume(volume);
    ApplyVolume();
}

// Another player's Play takes the ownership without touching this player's playing_, so both are
// checked.
bool SdlMusicPlayer::Playing() const { return playing_ && Audio().owner == this; }

void SdlMusicPlayer::ApplyVolume() const {
    if (Audio().owner != this || !Audio().open) return;
    // A volume of 0.5 gives 0.5 * 128 = 64.
    Audio().mix->VolumeMusic(mute_ ? 0 : static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
}

int SdlMusicPlayer::DecodedTrackCount() { return static_cast<int>(Audio().tracks.size()); }

}  // namespace rg
