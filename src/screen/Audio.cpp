#include "screen/Audio.h"

#include "game/Partida.h"
#include "platform/Facades.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundEffects.h"
#include "screen/EventFeed.h"

void Audio::Clip(int32_t value) {
    if (value < 0 || value >= static_cast<int32_t>(clips.size())) return;
    clipActual = value;
    if (source) source->SetClip(clips[static_cast<size_t>(value)]);
}

bool Audio::Mute() const { return source && source->Mute(); }

void Audio::Mute(bool value) {
    if (source) source->SetMute(value);
    if (effects) effects->SetMute(value);
}

float Audio::Volum() const { return source ? source->Volume() : 0.0f; }

void Audio::Volum(float value) {
    if (source) source->SetVolume(value);
}

void Audio::Start() {
    source = rg::Application::Get().music;
    effects = rg::Application::Get().effects;
    Mute(true);
    AssignaAudioAleatori();
    if (source) source->Play();
}

void Audio::CanviaPistaMusica() {
    if (source) source->Stop();
    AssignaAudioAleatori();
    if (source) source->Play();
}

void Audio::SonaEfecte(const GameEvent& event) {
    if (!effects) return;
    if (Partida::EsTipusMenuPrincipal() && event.kind != GameEvent::Kind::ButtonPressed) return;
    if (const std::string name = EffectName(event.kind); !name.empty()) effects->Play(name);
}

// The tracks at hand differ between machines (the page fetches them while it plays), so the
// choice draws from the side stream: the game's own random stream stays the same everywhere.
void Audio::AssignaAudioAleatori() {
    const int n = static_cast<int>(clips.size());
    if (n == 0) return;
    int i = rg::Random::SideRange(0, n);
    while (i == clipActual && n > 1) i = rg::Random::SideRange(0, n);
    Clip(i);
}
