#pragma once
// Draws the 3D scene: every active camera in depth order, each into its viewport of the picture.
// Renderers are drawn instanced, one draw call per mesh for the opaque ones, then the translucent
// ones back to front. One directional light, ambient light and emission.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/CameraMatrices.h"
#include "platform/render/GroundShadows.h"
#include "platform/render/RenderComponents.h"
#include "platform/window/Letterbox.h"

namespace rg {

class Scene;
class GameObject;

// What one frame draws, gathered from the scene without touching GL: the active cameras in
// depth order, the light, and the instances of every visible renderer.
struct DrawInstance {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 emission;  // rgb emission; a = checker cells (0: plain)
    // Cube faces covered by a touching cube (bits +x 1, -x 2, +y 4, -y 8, +z 16, -z 32): not drawn.
    float hiddenFaces = 0;
};

struct DrawList {
    struct CameraEntry {
        const Camera* camera;
        glm::mat4 world;
    };
    struct Translucent {
        Mesh mesh;
        DrawInstance instance;
    };
    std::vector<CameraEntry> cameras;                 // by depth, then scene order
    std::array<std::vector<DrawInstance>, 3> opaque;  // by Mesh
    std::vector<Translucent> translucent;             // alpha below 1
    GroundShadows shadows;                            // contact shadows on the ground plane
    int groundPlane = -1;                             // the ground in opaque[Plane]; -1 none
    glm::vec3 lightDirection{0, 1, 0};                // towards the light
    glm::vec3 lightColor{1, 1, 1};

    void Clear();
};

// Where contact shadows fall: the ground plane y = kShadowGround, where the board lies.
constexpr float kShadowGround = 0;

// Renderers are left out when disabled, when their object is inactive in the hierarchy, when a
// scale of 0 hides them, or when their colour is fully transparent. The first active light counts.
// An opaque renderer that casts a shadow and stands above the ground adds its contact shadow to
// the ground, the first opaque checker plane (none without one).
void CollectDrawList(const Scene& scene, DrawList& out);

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool Init();
    // Gathers what the next Draw draws into `picture`.
    void Prepare(const Scene& scene, const PixelRect& picture);
    // The pixels of the prepared picture (drawable pixels) that the first camera drawing objects
    // paints whole with its opaque ground, whatever lay there before: what lies behind the scene
    // does not show there. Empty when no ground is seen whole and square to the picture.
    const PixelRect& GroundCover() const { return groundCover_; }
    // Draws what Prepare gathered. `behindScene` runs once, right after the first camera has
    // cleared (or after a black clear when no camera is active): the UI that lies behind the 3D
    // objects. When it paints the whole picture (`behindCoversPicture`), the first camera clears
    // only the depth. The picture's depth comes cleared: a camera that clears only depth does so
    // after an earlier camera drew.
    void Draw(const std::function<void()>& behindScene, bool behindCoversPicture = false);

    struct Stats {
        int cameras = 0;
        int objects = 0;  // renderers drawn, summed over cameras
        int drawCalls = 0;
    };
    const Stats& LastStats() const { return stats_; }

private:
    struct Gpu;
    void DrawCamera(const Camera& camera, const glm::mat4& world, const PixelRect& picture);
    void UploadShadows();
    void DrawGroup(Mesh mesh, int program, const DrawInstance* instances, size_t count, bool ground = false);

    std::unique_ptr<Gpu> gpu_;
    DrawList list_;
    PixelRect picture_;
    PixelRect groundCover_;
    Stats stats_;
    glm::mat4 viewProjection_{1.0f};  // of the camera being drawn
    int bound_ = -1;                  // the program in use, -1 none
};

// A camera's viewport in `picture` (drawable pixels), kept inside it; empty when outside.
PixelRect CameraViewport(const Camera& camera, const PixelRect& picture);
// The pixels a quad of four corners (clip space, in its triangles' order: 0 1 2, 0 2 3) covers
// whole when drawn into `viewport`, if it lies inside the view volume short of the far plane,
// faces the viewer (winds clockwise on the picture) and is square to the picture; otherwise empty.
PixelRect CoveredPixels(const std::array<glm::vec4, 4>& clipCorners, const PixelRect& viewport);

}  // namespace rg
