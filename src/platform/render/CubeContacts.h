#pragma once
// Faces of cubes that touch face to face: each such face is covered by its neighbour's and can
// never be seen, so it is not drawn (a stack's inner tops and bottoms, the sides between two
// neighbouring columns). Two cubes touch when both are axis-aligned boxes of the same size whose
// centres lie one size apart along one axis (to a hundredth of the size) and match on the others.
#include <vector>

#include "platform/render/SceneRenderer.h"

namespace rg {

// Face bits of DrawInstance::hiddenFaces.
enum CubeFace : int { kFacePosX = 1, kFaceNegX = 2, kFacePosY = 4, kFaceNegY = 8, kFacePosZ = 16, kFaceNegZ = 32 };

// Sets the hidden-face mask of every cube; returns, for each, the index of the cube resting on
// its top (-1: none).
std::vector<int> HideTouchingFaces(std::vector<DrawInstance>& cubes);

}  // namespace rg
