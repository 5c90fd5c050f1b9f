#include "screen/Audio.h"

#include "platform/app/Application.h"
#include "platform/core/Random.h"

#if __has_include("platform/audio/MusicPlayer.h")
#include "platform/audio/MusicPlayer.h"
#define ROLLGUARD_HAS_MUSIC 1
#endif

void Audio::Clip(int32_t value) {
    if (value < 0 || value >= static_cast<int32_t>(clips.size())) return;
    clipActual = value;
#ifdef ROLLGUARD_HAS_MUSIC
    if (source) source->SetClip(clips[value]);
#endif
}

bool Audio::Mute() const {
#ifdef ROLLGUARD_HAS_MUSIC
    if (source) return source->Mute();
#endif
    return false;
}

void Audio::Mute(bool value) {
#ifdef ROLLGUARD_HAS_MUSIC
    if (source) source->SetMute(value);
#endif
    (void)value;
}

float Audio::Volum() const {
#ifdef ROLLGUARD_HAS_MUSIC
    if (source) return source->Volume();
#endif
    return 0;
}

void Audio::Volum(float value) {
#ifdef ROLLGUARD_HAS_MUSIC
    if (source) source->SetVolume(value);
#endif
    (void)value;
}

void Audio::Start() {
    source = rg::Application::Get().music;
    Mute(true);
    AssignaAudioAleatori();
#ifdef ROLLGUARD_HAS_MUSIC
    if (source) source->Play();
#endif
}

void Audio::CanviaPistaMusica() {
#ifdef ROLLGUARD_HAS_MUSIC
    if (source) source->Stop();
#endif
    AssignaAudioAleatori();
#ifdef ROLLGUARD_HAS_MUSIC
    if (source) source->Play();
#endif
}

void Audio::AssignaAudioAleatori() {
    const int n = static_cast<int>(clips.size());
    if (n == 0) return;
    int i = rg::Random::Range(0, n);
    while (i == clipActual && n > 1) i = rg::Random::Range(0, n);
    Clip(i);
}
