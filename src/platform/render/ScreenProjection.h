#pragma once
// Where the scene's cameras show a point of the world on the 1080 x 1920 reference screen
// (origin bottom-left): through the front camera, the active one that draws objects with the
// highest depth. Plain maths over the scene, the same with or without a window.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace rg {

class Scene;
class Camera;
class GameObject;

const Camera* FrontCamera(const Scene& scene);
// False when no camera draws objects or the point lies behind the camera.
bool WorldToReference(const Scene& scene, const glm::vec3& world, glm::vec2& out);
// How many reference pixels one world unit across the view spans at `world`; 0 when unknown.
float ReferencePixelsPerUnit(const Scene& scene, const glm::vec3& world);

}  // namespace rg
