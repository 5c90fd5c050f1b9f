#pragma once
// Geometry of the built-in meshes, in object space: the unit cube centred on the origin, the
// sphere of diameter 1 and the plane of side 1 in x-z facing +y (the board is a plane scaled by
// 10). Triangles wind counter-clockwise seen from outside.
#include <cstdint>
#include <vector>

#include "platform/render/RenderComponents.h"

namespace rg {

struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];  // per face, 0..1
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

MeshData BuildMesh(Mesh mesh);

}  // namespace rg
