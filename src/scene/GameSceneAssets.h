#pragma once
// Assets loaded once by the program and handed to every build of the scene, and the settings
// that change how the scene is built.
#include <vector>

struct GameSceneAssets {
    static std::vector<int>& MusicClips();  // clip ids of the music player
    static bool& PickupSymbols();           // a symbol on each pickup and an outline on the dark one
};
