/*
 * Turns a camera's world matrix into a view matrix and its lens settings into a projection,
 * bounding degenerate scales, planes and angles before glm divides by them.
 */
#include "platform/render/CameraMatrices.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/RenderComponents.h"

namespace rg {

glm::mat4 CameraView(const glm::mat4& cameraWorld) {
    // The camera's frame without scale, inverted, then mirrored in z: GL looks along -z.
    glm::mat4 frame(1.0f);
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis(cameraWorld[i]);
        const float len = glm::length(axis);
        // A zero-length axis falls back to the matching unit axis, as dividing by it would put NaN
        // into the inverse.
        frame[i] = glm::vec4(len > 0 ? axis / len : glm::vec3(i == 0, i == 1, i == 2), 0);
    }
    frame[3] = cameraWorld[3];
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(frame);
}

glm::mat4 CameraProjection(const Camera& camera, float aspect) {
    const float nearPlane = std::max(camera.nearPlane, 1e-3f);
    // Keeps the depth range from collapsing: near 0 and far 0 become 0.001 and 0.002.
    const float farPlane = std::max(camera.farPlane, nearPlane * 2);
    if (camera.orthographic) {
        const float h = camera.orthographicSize, w = h * aspect;
        return glm::ortho(-w, w, -h, h, nearPlane, farPlane);
    }
    const float fov = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect, nearPlane, farPlane);
}

}  // namespace rg
