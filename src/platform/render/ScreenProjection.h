#pragma once
// Where the scene's cameras show a point of the world on the 1080 x 1920 reference screen
// (origin bottom-left): through the front camera, the active one that draws objects with the
// highest depth. Plain maths over the scene, the same with or without a window.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace rg {

class Scene;
class Camera;
class GameObject;

const Camera* FrontCamera(const Scene& scene);

// The front camera's projection taken once (finding the camera walks the scene), for many points
// of one frame; unusable when no camera draws objects.
class ReferenceProjection {
public:
    explicit ReferenceProjection(const Scene& scene);
    bool Usable() const { return usable_; }
    // False when unusable or the point lies behind the camera.
    bool ToReference(const glm::vec3& world, glm::vec2& out) const;
    // How many reference pixels one world unit across the view spans at `world`; 0 when unknown.
    float PixelsPerUnit(const glm::vec3& world) const;

private:
    bool usable_ = false;
    glm::mat4 viewProjection_{1.0f};
    glm::vec3 right_{1, 0, 0};
    float x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

// One-point forms of ReferenceProjection.
bool WorldToReference(const Scene& scene, const glm::vec3& world, glm::vec2& out);
float ReferencePixelsPerUnit(const Scene& scene, const glm::vec3& world);

}  // namespace rg
