#pragma once
// One seedable generator for the whole game, so a seed reproduces a whole game; and a side stream,
// seeded with it, for choices whose range depends on the machine (the music tracks it has so far),
// which must not move the game's own stream. Integer ranges exclude their top; float ranges
// include both ends.
#include <cstdint>

namespace rg {

class Random {
public:
    static void Seed(uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);  // min when the range is empty
    static float Range(float minInclusive, float maxInclusive);
    static float Value();                                      // [0, 1], both ends included
    static uint64_t Bits();                                    // 64 uniform random bits
    static int SideRange(int minInclusive, int maxExclusive);  // from the side stream
};

}  // namespace rg
