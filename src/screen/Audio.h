#pragma once
// The music component: owns the scene's music player and the track list; picks and starts
// tracks and exposes the player's mute and volume.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"

namespace rg {
class MusicPlayer;
}

class Audio : public rg::ComponentOf<Audio> {
public:
    rg::MusicPlayer* source = nullptr;
    std::vector<int> clips;  // scene: clip ids of the music player

    int32_t Clip() const { return clipActual; }
    void Clip(int32_t value);
    bool Mute() const;
    void Mute(bool value);
    float Volum() const;
    void Volum(float value);

    void Start() override;
    void CanviaPistaMusica();

private:
    void AssignaAudioAleatori();
    int32_t clipActual = -1;
};
