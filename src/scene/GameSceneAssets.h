#pragma once
// Assets loaded once by the program and handed to every build of the scene.
#include <vector>

struct GameSceneAssets {
    static std::vector<int>& MusicClips();  // clip ids of the music player
};
