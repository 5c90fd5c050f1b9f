#pragma once
// The camera's matrices, plain maths with nothing of GL. The world is left-handed (x right, y up,
// z away from the viewer, as the game's board is laid out); a camera looks along its local +z.
#include <glm/mat4x4.hpp>

namespace rg {

class Camera;

glm::mat4 CameraView(const glm::mat4& cameraWorld);
glm::mat4 CameraProjection(const Camera& camera, float aspect);

}  // namespace rg
