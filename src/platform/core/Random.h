#pragma once
// One seedable generator for the whole game, so a seed reproduces a whole game.
// Integer ranges exclude their top; float ranges include both ends.
#include <cstdint>

namespace rg {

class Random {
public:
    static void Seed(uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);  // min when the range is empty
    static float Range(float minInclusive, float maxInclusive);
    static float Value();    // [0, 1], both ends included
    static uint64_t Bits();  // 64 uniform random bits
};

}  // namespace rg
