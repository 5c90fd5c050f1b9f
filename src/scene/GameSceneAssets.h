#pragma once
// Assets loaded once by the run and handed to every build of the scene, and the settings
// that change how the scene is built; one set per run (kept in the engine context).
#include <vector>

struct GameSceneAssets {
    static std::vector<int>& MusicClips();  // clip ids of the music player
    static bool& PickupSymbols();           // a symbol on each pickup and an outline on the dark one

    std::vector<int> musicClips;
    bool pickupSymbols = false;

private:
    static GameSceneAssets& OfRun();
};
