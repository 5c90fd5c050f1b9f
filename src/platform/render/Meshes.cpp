/*
 * Generates the unit-sized meshes in code, centred on the origin. Cube and Plane are put together
 * from AddQuad, while Sphere lays out a grid of rings and segments; all wind their triangles
 * counter-clockwise seen from the side the normal points to.
 */
#include "platform/render/Meshes.h"

#include <cmath>
#include <numbers>

#include <glm/glm.hpp>

namespace rg {
namespace {

// right and up are half edges, so the corners lie at centre ± right ± up. Their order matters: the
// normal is right × up, and swapping them would turn the face round.
void AddQuad(MeshData& m, glm::vec3 centre, glm::vec3 right, glm::vec3 up) {
    const glm::vec3 n = glm::normalize(glm::cross(right, up));
    const auto base = static_cast<uint16_t>(m.vertices.size());
    const glm::vec3 corners[4] = {centre - right - up, centre + right - up, centre + right + up, centre - right + up};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        m.vertices.push_back({{corners[i].x, corners[i].y, corners[i].z}, {n.x, n.y, n.z}, {uvs[i][0], uvs[i][1]}});
    // Offsets are relative to the vertices already present: the second quad has base 4 and adds 4,
    // 5, 6, 4, 6, 7.
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + i));
}

MeshData Cube() {
    MeshData m;
    const float h = 0.5f;
    AddQuad(m, {h, 0, 0}, {0, 0, -h}, {0, h, 0});
    AddQuad(m, {-h, 0, 0}, {0, 0, h}, {0, h, 0});
    AddQuad(m, {0, h, 0}, {h, 0, 0}, {0, 0, -h});
    AddQuad(m, {0, -h, 0}, {h, 0, 0}, {0, 0, h});
    AddQuad(m, {0, 0, h}, {h, 0, 0}, {0, h, 0});
    AddQuad(m, {0, 0, -h}, {-h, 0, 0}, {0, h, 0});
    return m;
}

MeshData Plane() {
    MeshData m;
    // u along +x, v along +z, so the checker's cell (c, r) lies over board cell (c, r).
    AddQuad(m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, -0.5f});
    // Replaces AddQuad's coordinates, whose v runs along -z; the corner at x = z = -0.5 now gets
    // (0, 0).
    for (auto& v : m.vertices) {
        v.uv[0] = v.position[0] + 0.5f;
        v.uv[1] = v.position[2] + 0.5f;
    }
    return m;
}

MeshData Sphere() {
    MeshData m;
    const int rings = 10, segments = 18;  // balls are small on screen
    const float r = 0.5f;
    for (int i = 0; i <= rings; ++i) {
        const float v = static_cast<float>(i) / rings;
        const float theta = v * std::numbers::pi_v<float>;
        // The last column repeats the first position with u = 1 instead of 0, so the texture does
        // not run backwards across the seam. Each ring thus has 19 vertices, 209 in all.
        for (int j = 0; j <= segments; ++j) {
            const float u = static_cast<float>(j) / segments;
            const float phi = u * 2 * std::numbers::pi_v<float>;
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            m.vertices.push_back({{n.x * r, n.y * r, n.z * r}, {n.x, n.y, n.z}, {u, 1 - v}});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // b lies one ring below a: for i = 2, j = 3, a is 2 * 19 + 3 = 41 and b is 60. At the
            // poles one triangle of each cell has no area.
            const auto a = static_cast<uint16_t>(i * (segments + 1) + j);
            const auto b = static_cast<uint16_t>(a + segments + 1);
            for (uint16_t k :
                 {a, static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(b + 1), b})
                m.indices.push_back(k);
        }
    return m;
}

}  // namespace

MeshData BuildMesh(Mesh mesh) {
    switch (mesh) {
        case Mesh::Cube: return Cube();
        case Mesh::Sphere: return Sphere();
        case Mesh::Plane: return Plane();
    }
    // Reached only by a value outside the enumerators, which gets a cube.
    return Cube();
}

}  // namespace rg
