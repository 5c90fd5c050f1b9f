/*
 * Maps world points to reference-screen coordinates through one camera. ReferenceProjection's
 * constructor picks the camera and copies its matrix, right axis and viewport, so later queries
 * read only that copy and miss camera moves made afterwards. The two free functions build a
 * projection per call and so repeat the camera search.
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
    for (const GameObject* o : scene.ObjectsWith(TraitCamera)) {
        if (!o->ActiveInHierarchy() || o->IsBeingDestroyed()) continue;
        const Camera* c = o->GetComponent<Camera>();
        // With >= the later of two cameras of equal depth wins.
        if (c && c->enabled && c->drawsObjects && (!front || c->depth >= front->depth)) front = c;
    }
    return front;
}

ReferenceProjection::ReferenceProjection(const Scene& scene) {
    const Camera* camera = FrontCamera(scene);
    // Leaving here keeps usable_ false; the size test also keeps the aspect ratio below from
    // dividing by zero.
    if (!camera || camera->viewportW <= 0 || camera->viewportH <= 0) return;
    const glm::mat4 world = CameraWorld(*camera);
    viewProjection_ = CameraProjection(*camera, camera->viewportW / camera->viewportH) * CameraView(world);
    right_ = glm::vec3(world[0]);
    x_ = camera->viewportX;
    y_ = camera->viewportY;
    w_ = camera->viewportW;
    h_ = camera->viewportH;
    usable_ = true;
}

bool ReferenceProjection::ToReference(const glm::vec3& world, glm::vec2& out) const {
    if (!usable_) return false;
    const glm::vec4 clip = viewProjection_ * glm::vec4(world, 1.0f);
    // At or behind a perspective camera w is not positive, and dividing by it would mirror the
    // point or fail.
    if (clip.w <= 0) return false;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // With x_ 0 and w_ 1080, ndc.x 0.5 gives 1.5 * 0.5 * 1080 = 810. Points outside the view are
    // not rejected.
    out = {x_ + (ndc.x + 1) * 0.5f * w_, y_ + (ndc.y + 1) * 0.5f * h_};
    return true;
}

float ReferenceProjection::PixelsPerUnit(const glm::vec3& world) const {
    glm::vec2 a, b;
    if (!ToReference(world, a) || !ToReference(world + right_, b)) return 0;
    return glm::length(b - a);
}

bool WorldToReference(const Scene& scene, const glm::vec3& world, glm::vec2& out) {
    return ReferenceProjection(scene).ToReference(world, out);
}

float ReferencePixelsPerUnit(const Scene& scene, const glm::vec3& world) {
    return ReferenceProjection(scene).PixelsPerUnit(world);
}

}  // namespace rg
