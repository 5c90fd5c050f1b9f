#include "platform/Facades.h"

#include <random>

#include "platform/core/EngineContext.h"

namespace rg {
namespace {

// mt19937_64 output is fixed by the standard; the mappings below are our own so that
// results do not depend on the standard library's distributions.
std::mt19937_64& Generator() { return EngineContext::Current().random; }

int RangeOf(std::mt19937_64& generator, int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;  // rejection keeps the draw uniform
    uint64_t x;
    do {
        x = generator();
    } while (x >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(x % span));
}

}  // namespace

void Random::Seed(uint64_t seed) {
    Generator().seed(seed);
    EngineContext::Current().sideRandom.seed(seed ^ 0x9e3779b97f4a7c15ULL);
}

int Random::Range(int minInclusive, int maxExclusive) { return RangeOf(Generator(), minInclusive, maxExclusive); }

int Random::SideRange(int minInclusive, int maxExclusive) {
    return RangeOf(EngineContext::Current().sideRandom, minInclusive, maxExclusive);
}

uint64_t Random::Bits() { return Generator()(); }

float Random::Value() {
    // 24 random bits over 2^24 - 1 steps reach both 0 and 1 exactly.
    const uint64_t bits = Generator()() >> 40;
    return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace rg
