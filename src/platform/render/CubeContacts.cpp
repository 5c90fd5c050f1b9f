/*
 * Finds which faces of equal, axis-aligned cubes are covered by a neighbour. A first pass resets
 * each mask, measures each cube and files its centre in a hash map; a second looks up the six
 * spots one size away and checks the candidate's real size and distance. Boxes that fail the cube
 * test get size 0 and neither hide faces nor lose any.
 */
#include "platform/render/CubeContacts.h"

#include <cmath>
#include <unordered_map>

namespace rg {
namespace {

constexpr float kAxisTolerance = 1e-4f;  // off-axis terms of an axis-aligned box's matrix
constexpr float kContactTolerance = 0.01f;

// The box's size when its matrix is an axis-aligned scale with equal sides, else 0.
float CubeSize(const glm::mat4& m) {
    const float s = m[0][0];
    if (s <= 0) return 0;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            const float expected = c == r ? s : 0;
            // The tolerance has a relative and an absolute part: at size 2 a term may be off by
            // 0.0003.
            if (std::abs(m[c][r] - expected) > kAxisTolerance * s + kAxisTolerance) return 0;
        }
    return s;
}

struct Key {
    long long x, y, z;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const {
        return static_cast<size_t>(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
    }
};

// Centres on a grid of a fiftieth of the size: neighbours land on whole steps.
Key KeyOf(const glm::vec3& p, float size) {
    const float step = size / 50;
    // At size 1 the step is 0.02, so x 0.5 becomes 25 and a neighbour's 1.5 becomes 75.
    return {std::llround(p.x / step), std::llround(p.y / step), std::llround(p.z / step)};
}

}  // namespace

std::vector<int> HideTouchingFaces(std::vector<DrawInstance>& cubes) {
    std::vector<int> above(cubes.size(), -1);
    std::unordered_map<Key, int, KeyHash> at;
    std::vector<float> sizes(cubes.size());
    for (size_t i = 0; i < cubes.size(); ++i) {
        cubes[i].hiddenFaces = 0;
        sizes[i] = CubeSize(cubes[i].model);
        // emplace keeps the first cube filed under a key; a later one with the same key still
        // looks up its own neighbours.
        if (sizes[i] > 0) at.emplace(KeyOf(glm::vec3(cubes[i].model[3]), sizes[i]), static_cast<int>(i));
    }
    const struct {
        glm::vec3 axis;
        int face;
    } sides[] = {{{1, 0, 0}, kFacePosX},  {{-1, 0, 0}, kFaceNegX}, {{0, 1, 0}, kFacePosY},
                 {{0, -1, 0}, kFaceNegY}, {{0, 0, 1}, kFacePosZ},  {{0, 0, -1}, kFaceNegZ}};
    for (size_t i = 0; i < cubes.size(); ++i) {
        const float size = sizes[i];
        if (size <= 0) continue;
        const glm::vec3 centre(cubes[i].model[3]);
        int hidden = 0;
        for (const auto& side : sides) {
            const glm::vec3 expected = centre + side.axis * size;
            const auto it = at.find(KeyOf(expected, size));
            if (it == at.end()) continue;
            const auto j = static_cast<size_t>(it->second);
            // Keys scale with size, so unequal cubes can share one: size 1 at x 1 and size 2 at x
            // 2 both give 50.
            if (j == i || std::abs(sizes[j] - size) > kContactTolerance * size) continue;
            if (glm::length(glm::vec3(cubes[j].model[3]) - expected) > kContactTolerance * size) continue;
            hidden |= side.face;
            if (side.face == kFacePosY) above[i] = static_cast<int>(j);
        }
        cubes[i].hiddenFaces = static_cast<float>(hidden);
    }
    return above;
}

}  // namespace rg
