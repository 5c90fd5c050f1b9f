/*
 * Projects world points to reference pixels with the matrix functions the renderer uses, so that
 * positions computed here agree with the picture. FrontCamera picks the camera anew on each call,
 * WorldToReference projects through it, and ReferencePixelsPerUnit measures by projecting two
 * points.
 */
#include "platform/render/ScreenProjection.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SceneRenderer.h"

namespace rg {
namespace {

glm::mat4 CameraWorld(const Camera& camera) {
    const Transform& t = camera.gameObject().transform;
    return glm::translate(glm::mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
}

}  // namespace

const Camera* FrontCamera(const Scene& scene) {
    const Camera* front = nullptr;
    for (const auto& o : scene.Objects()) {
        if (!o->ActiveInHierarchy() || o->IsBeingDestroyed()) continue;
        // With >=, the later object in the scene's list wins among equal depths.
        const Camera* c = o->GetComponent<Camera>();
        if (c && c->enabled && c->drawsObjects && (!front || c->depth >= front->depth)) front = c;
    }
    return front;
}

bool WorldToReference(const Scene& scene, const glm::vec3& world, glm::vec2& out) {
    const Camera* camera = FrontCamera(scene);
    if (!camera || camera->viewportW <= 0 || camera->viewportH <= 0) return false;
    const glm::mat4 viewProjection =
        CameraProjection(*camera, camera->viewportW / camera->viewportH) * CameraView(CameraWorld(*camera));
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
    // In perspective w is the distance in front of the camera; in orthographic projection it is 1,
    // so no point is rejected there.
    if (clip.w <= 0) return false;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    out = {camera->viewportX + (ndc.x + 1) * 0.5f * camera->viewportW,
           camera->viewportY + (ndc.y + 1) * 0.5f * camera->viewportH};
    return true;
}

float ReferencePixelsPerUnit(const Scene& scene, const glm::vec3& world) {
    const Camera* camera = FrontCamera(scene);
    if (!camera) return 0;
    // CameraWorld leaves out scale, so this axis is one unit long, and stepping along it keeps the
    // distance to the camera.
    const glm::vec3 right = glm::vec3(CameraWorld(*camera)[0]);
    glm::vec2 a, b;
    if (!WorldToReference(scene, world, a) || !WorldToReference(scene, world + right, b)) return 0;
    return glm::length(b - a);
}

}  // namespace rg
