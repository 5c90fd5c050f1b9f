#pragma once
// What the 3D drawing reads from the scene: mesh renderers, cameras and the directional light.
#include <glm/vec3.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/render/Material.h"

namespace rg {

enum class Mesh { Cube, Sphere, Plane };

class Renderer : public ComponentOf<Renderer> {
public:
    Mesh mesh = Mesh::Cube;
    MaterialPtr material;
    bool castsShadow = false;  // a soft contact shadow on the ground under it (drawing only)
    // Presentation only, on top of the object's transform (a squash, a shake, a flash): the
    // drawing scales the mesh in its own axes, moves it in world units and adds the flash's
    // colour, times its alpha, to the glow. Nothing else reads them.
    glm::vec3 visualScale{1.0f};
    glm::vec3 visualOffset{0.0f};
    Color flash{0, 0, 0, 0};
};

class Camera : public ComponentOf<Camera> {
public:
    static constexpr unsigned kDeclaredTraits = TraitCamera;
    Color backgroundColor{0.1f, 0.1f, 0.1f, 1};
    bool clearsBackground = true;
    bool orthographic = false;
    float orthographicSize = 5;  // half the visible height, board units
    float fieldOfView = 60;      // vertical, degrees
    float nearPlane = 0.1f, farPlane = 200;
    int depth = 0;             // higher draws later
    bool drawsObjects = true;  // false: the camera only clears (the UI behind the scene follows)
    // Viewport in reference pixels of the 1080 x 1920 screen, origin bottom-left.
    float viewportX = 0, viewportY = 0, viewportW = 1080, viewportH = 1920;
};

class Light : public ComponentOf<Light> {
public:
    Color color = Color::White();
    float intensity = 1;
};

}  // namespace rg
