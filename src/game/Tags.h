#pragma once

struct Tags {
    static constexpr const char* Bola = "Bola";
    static constexpr const char* Cub = "Cub";
    static constexpr const char* ColliderJoc = "ColliderJoc";
    static constexpr const char* GameobjectBonus = "GameobjectBonus";
    static constexpr const char* Paret = "Paret";
    static constexpr const char* Parets = "Parets";
    // Tags written as plain literals elsewhere, gathered here so the scene and the code agree.
    static constexpr const char* GameController = "GameController";
    static constexpr const char* AudioSource = "AudioSource";
    static constexpr const char* LeaderBoard = "vantelLeaderBoard";
};
