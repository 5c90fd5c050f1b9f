#pragma once
// The music component: owns the scene's music player and the track list; picks and starts
// tracks and exposes the player's mute and volume. It also sounds the game's events as short
// effects beside the music, muted with it.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"

namespace rg {
class MusicPlayer;
class SoundEffects;
}  // namespace rg
struct GameEvent;

class Audio : public rg::ComponentOf<Audio> {
public:
    rg::MusicPlayer* source = nullptr;
    rg::SoundEffects* effects = nullptr;  // the run's effects player, taken at scene start
    std::vector<int> clips;               // scene: clip ids of the music player

    int32_t Clip() const { return clipActual; }
    void Clip(int32_t value);
    bool Mute() const;
    void Mute(bool value);
    float Volum() const;
    void Volum(float value);

    void Start() override;
    void CanviaPistaMusica();
    // The event's effect; behind the main menu only the buttons sound (the board there is a show).
    void SonaEfecte(const GameEvent& event);

private:
    void AssignaAudioAleatori();
    int32_t clipActual = -1;  // NOLINT(readability-identifier-naming): the documented field name
};
