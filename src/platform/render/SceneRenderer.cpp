/*
 * Turns a scene graph into flat lists of instances and draws them with instanced OpenGL calls.
 * Init builds the programs, the meshes and the shadow texture once. For a frame, Prepare walks the
 * scene into list_ and works out which pixels the ground is sure to cover, then Draw uploads the
 * ground's shadow map and goes through the cameras by depth. DrawCamera orders the instances for
 * one camera and hands them to DrawGroup, which issues the GL calls. Prepare must come before
 * Draw, since Draw reads only the list_ and picture_ that it left.
 */
#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/CubeContacts.h"
#include "platform/render/Gl.h"
#include "platform/render/Meshes.h"

namespace rg {
namespace {

// Lighting is computed per vertex (faces are flat, spheres small), and is flat over a flat face;
// the per-instance values are flat so a software rasteriser does not interpolate them. No
// branches in the fragment shader: every branch would run for every pixel there. One body,
// compiled per kind of surface (the defines below) so that each pixel pays only for what its
// surface shows.
//   BEVEL   cubes: a darker rim along the edges of each face; a top face is lit by its height
//           above the ground (higher is lighter) and its rim widens with it. Faces that the
//           instance's hidden-face mask names (DrawInstance::hiddenFaces) are not drawn.
//   CHECKER planes: the checker texture, darkened by the ground's contact shadows (uShadow,
//           GroundShadows: all zero on planes other than the ground)
const char* const kVertex = R"(
#if defined(BEVEL) || defined(CHECKER)
#define FACE flat
#else
#define FACE
#endif
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in float iHiddenFaces;
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;  // towards the light
uniform vec3 uLightColor;
out vec2 vUv;
FACE out vec3 vLight;
flat out vec4 vColor;
flat out vec4 vEmission;
flat out float vRim;
flat out vec2 vRimScale;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    mat3 m = mat3(model);
    vec3 s2 = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-12));
    // Inverse transpose of rotation times scale: the rotation applied to n divided by the scale.
    vec3 n = normalize(m * (aNormal / s2));
    float diffuse = max(dot(n, uLightDirection), 0.0);
    vec3 ambient = mix(vec3(0.30, 0.30, 0.33), vec3(0.46, 0.47, 0.50), n.y * 0.5 + 0.5);
    vLight = ambient + uLightColor * diffuse * 0.8;
    vec3 scale = sqrt(s2);
    vRim = 0.07;
    vRimScale = vec2(0.0);
    vec4 position = uViewProjection * model * vec4(aPosition, 1.0);
#ifdef BEVEL
    // The face's size along its u and v (the cube mesh's faces: u along z on the x faces, else
    // along x; v along z on the y faces, else along y).
    vec3 axis = abs(aNormal);
    vec2 faceScale = vec2(mix(scale.x, scale.z, axis.x), mix(scale.y, scale.z, axis.y));
    // Height of the object's bottom above the ground, in levels of its own size.
    float level = clamp((iModel3.y - 0.5 * scale.y) / scale.y, 0.0, 3.0);
    float top = step(0.9, n.y);
    vLight *= mix(1.0, 0.83 + 0.09 * level, top);
    vRim = mix(0.07, 0.07 + 0.07 * level, top);
    // The rim's fall-off in units of its width, so the fragments need no division.
    vRimScale = faceScale / 0.07;
    vRim = vRim / 0.07 - 1.0;
    // Face bits: +x 1, -x 2, +y 4, -y 8, +z 16, -z 32; a hidden face goes beyond the far plane.
    float bit = dot(max(aNormal, 0.0), vec3(0.0, 2.0, 4.0)) + dot(max(-aNormal, 0.0), vec3(1.0, 3.0, 5.0));
    float hidden = mod(floor(iHiddenFaces / exp2(bit) + 0.001), 2.0);
    position = mix(position, vec4(0.0, 0.0, 2.0, 1.0), hidden);
#endif
    vUv = aUv;
    vColor = iColor;
    vEmission = iEmission;
    gl_Position = position;
}
)";

// The alpha of vEmission is not glow: on planes it carries the checker's cell count. With 10
// cells, uv (0.15, 0.05) gives 1 + 0, an odd cell, so a channel of 0.5 becomes 0.5 * 1.6 + 0.04 =
// 0.84. For the bevel, vRim arrives as rim width / 0.07 - 1. A width of 0.07 gives 0, so the shade
// rises from 0.72 at the edge to 1 at 0.07 units inwards; a width of 0.14 gives 1, so it stays at
// 0.72 up to 0.07 and reaches 1 at 0.14.
const char* const kFragment = R"(
#if defined(BEVEL) || defined(CHECKER)
#define FACE flat
#else
#define FACE
#endif
in vec2 vUv;
FACE in vec3 vLight;
flat in vec4 vColor;
flat in vec4 vEmission;
flat in float vRim;
flat in vec2 vRimScale;
#ifdef CHECKER
uniform sampler2D uShadow;
uniform float uShadowOn;  // 1 on the ground plane, 0 on other planes
#endif
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 base = vColor;
#ifdef CHECKER
    float cells = vEmission.a;
    float parity = mod(floor(vUv.x * cells) + floor(vUv.y * cells), 2.0) * step(0.5, cells);
    base.rgb = mix(base.rgb, base.rgb * 1.6 + 0.04, parity);
    base.rgb *= 1.0 - texture(uShadow, vUv).r * uShadowOn;
#endif
#ifdef BEVEL
    // Distance to the nearest edge of this face in rim widths.
    vec2 q = (0.5 - abs(vUv - 0.5)) * vRimScale;
    float t = clamp(min(q.x, q.y) - vRim, 0.0, 1.0);
    base.rgb *= 0.72 + 0.28 * (t * t * (3.0 - 2.0 * t));
#endif
    fragColor = vec4(min(base.rgb * vLight + vEmission.rgb, vec3(1.0)), base.a);
}
)";

// The programs, one per kind of surface, and the defines each compiles with.
enum Program { kPlain, kBevel, kChecker, kPrograms };
// Indexed by Program, so the order must follow that enum. Init puts the same text before both
// shader stages, which keeps the FACE qualifier of vLight equal in the vertex and the fragment
// shader.
constexpr const char* kProgramDefines[kPrograms] = {"", "#define BEVEL\n", "#define CHECKER\n"};

// The mesh alone picks the program, so a plane without a checker texture also runs the CHECKER
// one. Its cell count is then 0, step(0.5, 0) makes the parity 0, and the plane keeps its plain
// colour.
Program ProgramOf(Mesh mesh) {
    switch (mesh) {
        case Mesh::Cube: return kBevel;
        case Mesh::Plane: return kChecker;
        default: return kPlain;
    }
}

// Must equal the number of Mesh values: Init casts 0 to kMeshes - 1 to Mesh, and the per-mesh
// arrays are indexed by the enum.
constexpr int kMeshes = 3;

// A contact shadow on the ground under an object: a soft patch a little larger than the object's
// footprint, growing, darkening and drifting away from the light (down and right on the board
// camera) with the height of its stack, so a stack's height shows around its foot. `foot` is
// the object (a stack's lowest cube), `top` the highest of its stack (or itself).
ShadowShape ContactShadowOf(const glm::mat4& foot, const glm::mat4& top, Mesh mesh) {
    // The length of a matrix column is the scale along that axis, whatever the rotation, so half
    // of it is the half extent of a mesh of side 1.
    const float hx = 0.5f * glm::length(glm::vec3(foot[0]));
    const float hz = 0.5f * glm::length(glm::vec3(foot[2]));
    // Measures the underside of the top object, not its centre. A lone unit cube resting on the
    // ground gives 0, and a second one on it, with its centre 1.5 above the ground, gives 1.5 -
    // 0.5 = 1. The clamp stops the growth at 4.
    const float height = std::clamp(top[3].y - 0.5f * glm::length(glm::vec3(top[1])) - kShadowGround, 0.0f, 4.0f);
    ShadowShape s;
    s.round = mesh == Mesh::Sphere;
    // A stack of two unit cubes has height 1: spread 0.24, drift 0.13 and half extents 0.5 + 0.24
    // = 0.74.
    const float spread = (s.round ? 0.10f : 0.14f) + 0.10f * height;
    const float drift = 0.05f + 0.08f * height;
    s.centre = {foot[3].x + drift, foot[3].z - drift};
    s.half = {hx + spread, hz + spread};
    // For boxes this is the object's share of the patch on the axis where it is smaller; the two
    // unit cubes give 0.5 / 0.74, about 0.68.
    s.core = s.round ? 0.3f : std::min(hx / s.half.x, hz / s.half.y);
    // The cap takes hold for high stacks: height 4 would give 0.55 + 0.32 = 0.87 and is held at
    // 0.8.
    s.strength = s.round ? 0.6f : std::min(0.55f + 0.08f * height, 0.8f);
    return s;
}

// True when an axis of the world matrix has collapsed to length zero, which leaves the mesh
// without volume. The test is exact, so a very small scale, as at the start of a growing
// animation, can still be drawn.
bool HiddenByScale(const glm::mat4& m) {
    for (int i = 0; i < 3; ++i)
        if (glm::dot(glm::vec3(m[i]), glm::vec3(m[i])) == 0.0f) return true;
    return false;
}

// The renderer's presentation offsets on top of its object's world matrix.
glm::mat4 WithPresentation(const Renderer& r, const glm::mat4& world) {
    // Objects with no squash or shake skip two matrix products and keep their world matrix bit for
    // bit.
    if (r.visualScale == glm::vec3(1.0f) && r.visualOffset == glm::vec3(0.0f)) return world;
    // The order matters. The scale on the right acts in the mesh's own axes before the object's
    // transform, and the translation on the left acts after it, so an offset of 0.2 moves an
    // object scaled by 2 by 0.2 and not by 0.4.
    return glm::translate(glm::mat4(1.0f), r.visualOffset) * world * glm::scale(glm::mat4(1.0f), r.visualScale);
}

}  // namespace

// Owns the GL objects of the renderer. The names start at 0, which the GL delete calls ignore, so
// a Gpu that Init filled only in part can still be destroyed.
struct SceneRenderer::Gpu {
    struct ProgramGl {
        GLuint id = 0;
        // A location of -1 means that the program has no such uniform. The programs compiled
        // without CHECKER keep -1 for the two shadow uniforms, and DrawGroup tests for that.
        GLint viewProjection = -1, lightDirection = -1, lightColor = -1, shadow = -1, shadowOn = -1;
    };
    std::array<ProgramGl, kPrograms> programs;
    GLuint instanceBuffer = 0;
    GLuint shadowTexture = 0;
    // Starts false because Init fills the texture with zeros; UploadShadows relies on it to skip
    // uploads that would change nothing.
    bool shadowTextureDark = false;     // the texture holds some shadow
    // A member so that its allocation is reused from one upload to the next.
    std::vector<uint8_t> shadowTexels;  // the upload, RGBA
    struct MeshGpu {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
    };
    std::array<MeshGpu, kMeshes> meshes;

    // The GL context that created these objects must still be current here.
    ~Gpu() {
        for (MeshGpu& m : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vertices);
            glDeleteBuffers(1, &m.indices);
        }
        glDeleteBuffers(1, &instanceBuffer);
        glDeleteTextures(1, &shadowTexture);
        for (ProgramGl& p : programs)
            if (p.id) glDeleteProgram(p.id);
    }
};

// Puts back the values that hold when the scene supplies nothing: no ground plane, and a white
// light from straight above.
void DrawList::Clear() {
    cameras.clear();
    for (auto& v : opaque) v.clear();
    translucent.clear();
    shadows.Disable();
    groundPlane = -1;
    lightDirection = {0, 1, 0};
    lightColor = {1, 1, 1};
}

// Both are defined here, after Gpu, because gpu_ can destroy its object only where the full type
// is known.
SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

// Needs a current GL context. Returns false at the first program that does not build, before the
// texture, the buffers and the meshes exist. A repeated call replaces gpu_ and so deletes the
// earlier objects.
bool SceneRenderer::Init() {
    gpu_ = std::make_unique<Gpu>();
    Gpu& g = *gpu_;
    const char* const names[kPrograms] = {"scene", "scene-bevel", "scene-checker"};
    for (int i = 0; i < kPrograms; ++i) {
        const std::string vertex = std::string(kProgramDefines[i]) + kVertex;
        const std::string fragment = std::string(kProgramDefines[i]) + kFragment;
        Gpu::ProgramGl& p = g.programs[static_cast<size_t>(i)];
        p.id = gl::BuildProgram(names[i], vertex.c_str(), fragment.c_str());
        if (!p.id) return false;
        p.viewProjection = glGetUniformLocation(p.id, "uViewProjection");
        p.lightDirection = glGetUniformLocation(p.id, "uLightDirection");
        p.lightColor = glGetUniformLocation(p.id, "uLightColor");
        p.shadow = glGetUniformLocation(p.id, "uShadow");
        p.shadowOn = glGetUniformLocation(p.id, "uShadowOn");
    }
    glGenTextures(1, &g.shadowTexture);
    glBindTexture(GL_TEXTURE_2D, g.shadowTexture);
    // The zeros stand for no shadow and match the initial shadowTextureDark, so a scene without
    // shadows never needs an upload.
    const std::vector<uint8_t> none(static_cast<size_t>(GroundShadows::kSize) * GroundShadows::kSize * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GroundShadows::kSize, GroundShadows::kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 none.data());
    // Only level 0 is supplied, and the default minifying filter expects mipmaps: without this the
    // texture would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps the linear filter at one border of the ground from mixing in texels from the
    // opposite border, as the default repeat mode would.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenBuffers(1, &g.instanceBuffer);

    for (int i = 0; i < kMeshes; ++i) {
        const MeshData data = BuildMesh(static_cast<Mesh>(i));
        Gpu::MeshGpu& m = g.meshes[static_cast<size_t>(i)];
        glGenVertexArrays(1, &m.vao);
        // The vertex array records the index buffer binding and the attribute setup that follow,
        // so it has to be bound before them.
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        glEnableVertexAttribArray(0);
        // An attribute pointer captures the buffer bound to GL_ARRAY_BUFFER at the time of the
        // call. The three mesh attributes are therefore set while the vertex buffer is bound,
        // before the instance buffer takes its place.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
        // Attributes 3 to 9 advance once per instance instead of once per vertex. Their pointers
        // are left to DrawGroup, which sets them at each upload; the numbers must match the layout
        // locations in kVertex.
        for (GLuint a = 3; a <= 9; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    // Unbinding keeps later index buffer bindings from altering the last mesh's vertex array.
    glBindVertexArray(0);
    return true;
}

// Walks the hierarchy depth first, sorting what it finds into cameras, opaque groups by mesh and
// translucent objects, then derives hidden cube faces and ground shadows from the opaque groups.
// The shadow steps refer to instances by index, so the groups must not be reordered before the
// function ends.
void CollectDrawList(const Scene& scene, DrawList& out) {
    out.Clear();
    bool hasLight = false;
    // Indices and not pointers, because the groups still grow during the walk and may move their
    // elements.
    std::vector<std::pair<Mesh, size_t>> casters;  // opaque renderers that cast a shadow, by mesh and index
    struct Walker {
        DrawList& c;
        bool& hasLight;
        std::vector<std::pair<Mesh, size_t>>& casters;
        void Visit(const GameObject& o, const glm::mat4& parent) {
            // An inactive object takes its whole subtree with it, whereas a disabled component is
            // skipped alone and the object's children are still visited.
            if (!o.ActiveSelf()) return;
            const Transform& t = o.transform;
            // Applied to a point from right to left: scale, rotation, translation, then the
            // parent's world matrix.
            const glm::mat4 world = parent * glm::translate(glm::mat4(1.0f), t.localPosition) *
                                    glm::mat4_cast(t.localRotation) * glm::scale(glm::mat4(1.0f), t.localScale);
            for (const auto& comp : o.Components()) {
                const Component* component = comp.get();
                if (!component->enabled) continue;
                if (const auto* r = component->As<Renderer>()) {
                    if (HiddenByScale(world)) continue;
                    // White without glow is what a renderer with no material is drawn with.
                    DrawInstance inst{WithPresentation(*r, world), glm::vec4(1), glm::vec4(0)};
                    if (r->material) {
                        const Color col = r->material->color();
                        const Color em = r->material->HasColor("_EmissionColor")
                                             ? r->material->GetColor("_EmissionColor")
                                             : Color::Black();
                        inst.color = {col.r, col.g, col.b, col.a};
                        inst.emission = {em.r, em.g, em.b, 0};
                        // The cell count travels in the spare alpha of the emission. It is at
                        // least 1 for a checker and 0 otherwise, and the search for the ground
                        // below uses that to recognise checker planes.
                        if (r->material->texture == TextureKind::Checker)
                            inst.emission.a = std::max(1.0f, r->material->checkerCells);
                    }
                    // A flash of (1, 0.5, 0) with alpha 0.4 adds (0.4, 0.2, 0) to the glow; a
                    // negative alpha adds nothing. The fourth term stays 0 so that the cell count
                    // is not disturbed.
                    inst.emission += glm::vec4(r->flash.r, r->flash.g, r->flash.b, 0) * std::max(0.0f, r->flash.a);
                    if (inst.color.a <= 0.0f) continue;
                    // Translucent objects leave here, so they neither cast a shadow nor take part
                    // in hiding the touching faces of cubes.
                    if (inst.color.a < 1.0f) {
                        c.translucent.push_back({r->mesh, inst});
                        continue;
                    }
                    auto& group = c.opaque[static_cast<size_t>(r->mesh)];
                    // group.size() is the index the instance is about to get, so this has to come
                    // before the push_back. The height test uses the world matrix without the
                    // presentation offset, so a shake does not switch the shadow on or off.
                    if (r->castsShadow && world[3].y > kShadowGround) casters.push_back({r->mesh, group.size()});
                    group.push_back(inst);
                } else if (const auto* cam = component->As<Camera>()) {
                    c.cameras.push_back({cam, world});
                } else if (const auto* light = component->As<Light>()) {
                    // The first enabled light met in the walk wins and later ones are ignored.
                    if (!hasLight) {
                        hasLight = true;
                        // A light shines along its own +z, while the shader wants the direction
                        // towards the light, hence the minus sign below: a light pointing at (0,
                        // -1, 0) gives (0, 1, 0). If a zero scale leaves no direction, the default
                        // stays.
                        const glm::vec3 forward = glm::mat3(world) * glm::vec3(0, 0, 1);
                        if (glm::length(forward) > 0) c.lightDirection = -glm::normalize(forward);
                        c.lightColor = glm::vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
                    }
                }
            }
            for (const GameObject* child : t.Children()) Visit(*child, world);
        }
    } walker{out, hasLight, casters};
    // Only roots start a walk; children are reached through their parents, and starting from them
    // too would draw them twice and without the parent's transform.
    for (const auto& o : scene.Objects())
        if (!o->transform.Parent()) walker.Visit(*o, glm::mat4(1.0f));
    // The stable sort keeps cameras of equal depth in the order the walk met them, so their
    // drawing order does not flicker between frames.
    std::stable_sort(out.cameras.begin(), out.cameras.end(),
                     [](const auto& a, const auto& b) { return a.camera->depth < b.camera->depth; });

    // A stack casts one shadow, from its foot, as high as its top, on the ground: the first
    // checker plane.
    auto& cubes = out.opaque[static_cast<size_t>(Mesh::Cube)];
    // above[i] is the index of the cube on top of cube i, or negative for none. This must run
    // before the loop over the casters, which reads the cubes' hiddenFaces.
    const std::vector<int> above = HideTouchingFaces(cubes);
    const auto& planes = out.opaque[static_cast<size_t>(Mesh::Plane)];
    const auto ground =
        std::find_if(planes.begin(), planes.end(), [](const DrawInstance& p) { return p.emission.a >= 1; });
    // Without a checker plane, groundPlane stays -1 and no shadow is collected.
    if (ground == planes.end()) return;
    out.groundPlane = static_cast<int>(ground - planes.begin());
    out.shadows.Reset(ground->model);
    // The stacks' shadows first: they seldom change, and the map keeps them from frame to frame.
    std::vector<ShadowShape> stacks;
    stacks.reserve(casters.size());
    for (const auto& [mesh, index] : casters) {
        // A cube whose bottom face is hidden stands on another cube, so it is not the foot of its
        // stack and adds no shadow of its own.
        if (mesh != Mesh::Cube || (static_cast<int>(cubes[index].hiddenFaces) & kFaceNegY)) continue;
        size_t top = index;
        // Climbs from the foot to the top: with above = {1, 2, -1}, foot 0 leads to 1 and then to
        // 2. The step limit ends the loop even if the links formed a ring.
        for (int steps = 0; above[top] >= 0 && steps < static_cast<int>(cubes.size()); ++steps)
            top = static_cast<size_t>(above[top]);
        stacks.push_back(ContactShadowOf(cubes[index].model, cubes[top].model, mesh));
    }
    out.shadows.AddSteady(stacks);
    for (const auto& [mesh, index] : casters) {
        const auto& group = out.opaque[static_cast<size_t>(mesh)];
        if (mesh != Mesh::Cube) out.shadows.Add(ContactShadowOf(group[index].model, group[index].model, mesh));
    }
}

// Scales the camera's rectangle from reference pixels to the picture and cuts it to the picture.
// In a picture of half the reference size, a viewport with y 960 and height 960 gets y 480 and
// height 480, plus the picture's own offset.
PixelRect CameraViewport(const Camera& cam, const PixelRect& picture) {
    const float sx = static_cast<float>(picture.w) / kReferenceWidth;
    const float sy = static_cast<float>(picture.h) / kReferenceHeight;
    PixelRect vp{picture.x + static_cast<int>(std::lround(cam.viewportX * sx)),
                 picture.y + static_cast<int>(std::lround(cam.viewportY * sy)),
                 static_cast<int>(std::lround(cam.viewportW * sx)), static_cast<int>(std::lround(cam.viewportH * sy))};
    // The far edges are taken before x and y are moved, or the cut would shift the rectangle
    // instead of shortening it: x -10 with width 100 in a picture starting at 0 ends at 90 and
    // becomes x 0, width 90.
    const int x1 = std::min(vp.x + vp.w, picture.x + picture.w), y1 = std::min(vp.y + vp.h, picture.y + picture.h);
    vp.x = std::max(vp.x, picture.x);
    vp.y = std::max(vp.y, picture.y);
    vp.w = x1 - vp.x;
    vp.h = y1 - vp.y;
    // An empty result is all zeros, and the callers test the width before they divide by the size.
    if (vp.w <= 0 || vp.h <= 0) return {};
    return vp;
}

// Returns the pixels a flat quad is certain to cover, given its corners in clip space in winding
// order. It answers with an empty rectangle whenever that is not certain: a corner outside the
// view, a face turned away, or an outline that is not an upright rectangle.
PixelRect CoveredPixels(const std::array<glm::vec4, 4>& clip, const PixelRect& viewport) {
    constexpr float kSquare = 1e-3f;  // pixels: corners this close count as one row or column
    std::array<glm::vec2, 4> at;
    for (size_t i = 0; i < 4; ++i) {
        const glm::vec4& c = clip[i];
        // Inside the view volume (nothing clipped) and nearer than the far plane, where the
        // cleared depth would refuse it.
        if (!(c.w > 0) || std::abs(c.x) > c.w || std::abs(c.y) > c.w || c.z < -c.w || c.z >= c.w * (1 - 1e-5f))
            return {};
        // Division by w gives -1 to 1 across the viewport, which is mapped to pixels: 0 in a
        // viewport of width 540 starting at 0 lands on 270.
        at[i] = {static_cast<float>(viewport.x) + (c.x / c.w + 1) * 0.5f * static_cast<float>(viewport.w),
                 static_cast<float>(viewport.y) + (c.y / c.w + 1) * 0.5f * static_cast<float>(viewport.h)};
    }
    // Drawn faces wind clockwise on the picture (y up); the others are culled.
    float twiceArea = 0;
    // The shoelace sum is negative for clockwise corners: (0,0), (0,2), (2,2), (2,0) give -8,
    // twice the area of 4. The negated test below also turns away a quad seen edge on, whose sum
    // is 0.
    for (size_t i = 0; i < 4; ++i) twiceArea += at[i].x * at[(i + 1) % 4].y - at[(i + 1) % 4].x * at[i].y;
    if (!(twiceArea < 0)) return {};
    const float x0 = std::min({at[0].x, at[1].x, at[2].x, at[3].x}),
                x1 = std::max({at[0].x, at[1].x, at[2].x, at[3].x});
    const float y0 = std::min({at[0].y, at[1].y, at[2].y, at[3].y}),
                y1 = std::max({at[0].y, at[1].y, at[2].y, at[3].y});
    // In an upright rectangle each corner lies on an outermost column and an outermost row. A
    // rotated quad, or one that perspective turns into a trapezoid, has a corner that fails this.
    for (const glm::vec2& p : at) {
        const bool onX = std::abs(p.x - x0) <= kSquare || std::abs(p.x - x1) <= kSquare;
        const bool onY = std::abs(p.y - y0) <= kSquare || std::abs(p.y - y1) <= kSquare;
        if (!onX || !onY) return {};
    }
    // The pixels whose centres lie inside, clear of the edges by more than the rasteriser's
    // snapping of the corners, whatever its fill rule.
    constexpr float kSnap = 1.0f / 64;
    // Pixel p has its centre at p + 0.5. An edge at 10 makes 10 the first pixel, while an edge at
    // 10.5 runs through that centre and gives 11. On the far side, edges at 20 and at 20.5 both
    // make 19 the last pixel.
    const int px0 = static_cast<int>(std::floor(x0 - 0.5f + kSnap)) + 1;
    const int px1 = static_cast<int>(std::ceil(x1 - 0.5f - kSnap));  // one past the last
    const int py0 = static_cast<int>(std::floor(y0 - 0.5f + kSnap)) + 1;
    const int py1 = static_cast<int>(std::ceil(y1 - 0.5f - kSnap));
    // The quad can be too thin to hold a pixel centre.
    if (px1 <= px0 || py1 <= py0) return {};
    return {px0, py0, px1 - px0, py1 - py0};
}

// Collects the frame's list. The list keeps pointers to the scene's cameras, so these must stay
// alive until Draw is done. groundCover_ is emptied first, so that the early returns report no
// covered pixels.
void SceneRenderer::Prepare(const Scene& scene, const PixelRect& picture) {
    CollectDrawList(scene, list_);
    picture_ = picture;
    groundCover_ = {};
    if (list_.groundPlane < 0) return;
    const auto first = std::find_if(list_.cameras.begin(), list_.cameras.end(), [&](const DrawList::CameraEntry& e) {
        return e.camera->drawsObjects && CameraViewport(*e.camera, picture).w > 0;
    });
    if (first == list_.cameras.end()) return;
    // The ground is drawn opaque, unblended, right after the nearer opaque objects into a depth
    // buffer that starts cleared: every pixel it covers ends up the ground's or an opaque object's.
    const PixelRect vp = CameraViewport(*first->camera, picture);
    // Must be built from the same projection, aspect ratio and view as in DrawCamera, or the
    // reported pixels would not be those the ground is drawn on.
    const glm::mat4 toClip =
        CameraProjection(*first->camera, static_cast<float>(vp.w) / static_cast<float>(vp.h)) *
        CameraView(first->world) *
        list_.opaque[static_cast<size_t>(Mesh::Plane)][static_cast<size_t>(list_.groundPlane)].model;
    // The plane mesh's corners, in its triangles' order.
    const std::array<glm::vec4, 4> corners{toClip * glm::vec4(-0.5f, 0, 0.5f, 1), toClip * glm::vec4(0.5f, 0, 0.5f, 1),
                                           toClip * glm::vec4(0.5f, 0, -0.5f, 1),
                                           toClip * glm::vec4(-0.5f, 0, -0.5f, 1)};
    groundCover_ = CoveredPixels(corners, vp);
}

// Runs behindScene after the first visible camera's clear and before its objects, or after a black
// clear when the list has no camera. Cameras with an empty viewport are passed over and do not
// count as the first.
void SceneRenderer::Draw(const std::function<void()>& behindScene, bool behindCoversPicture) {
    stats_ = {};
    const DrawList& c = list_;
    const PixelRect& picture = picture_;
    UploadShadows();
    glEnable(GL_SCISSOR_TEST);
    if (c.cameras.empty()) {
        glViewport(picture.x, picture.y, picture.w, picture.h);
        glScissor(picture.x, picture.y, picture.w, picture.h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (behindScene) behindScene();
        return;
    }
    bool first = true;
    bool depthDrawn = false;  // the picture's depth comes cleared: a camera clears it again once drawn into
    for (const auto& entry : c.cameras) {
        const Camera& cam = *entry.camera;
        const PixelRect vp = CameraViewport(cam, picture);
        if (vp.w <= 0 || vp.h <= 0) continue;
        glViewport(vp.x, vp.y, vp.w, vp.h);
        // glClear ignores the viewport and obeys the scissor, so this is what confines a camera's
        // clear to its own rectangle.
        glScissor(vp.x, vp.y, vp.w, vp.h);
        // A depth clear has no effect while depth writes are off, so they are switched on before
        // it.
        glDepthMask(GL_TRUE);
        // If the callback paints the whole picture, the first camera's colour clear would be
        // overwritten at once and is saved.
        if (cam.clearsBackground && !(first && behindScene && behindCoversPicture)) {
            const Color& bg = cam.backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (depthDrawn) {
            // A camera that keeps the colours still needs fresh depth, or nearer objects of an
            // earlier camera would hide what it draws on top.
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        if (first) {
            first = false;
            if (behindScene) {
                behindScene();
                // The callback may have set its own viewport and scissor, so the camera's are set
                // again.
                glViewport(vp.x, vp.y, vp.w, vp.h);
                glScissor(vp.x, vp.y, vp.w, vp.h);
            }
        }
        ++stats_.cameras;
        if (cam.drawsObjects) {
            DrawCamera(cam, entry.world, vp);
            depthDrawn = true;
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

// Brings the shadow texture in line with the list. When the shadows have just gone, it uploads
// zeros once to wipe the old ones, and after that returns early.
void SceneRenderer::UploadShadows() {
    if (!gpu_ || !gpu_->shadowTexture) return;
    Gpu& g = *gpu_;
    const GroundShadows& s = list_.shadows;
    const bool dark = s.Present() && !s.Empty();
    if (!dark && !g.shadowTextureDark) return;  // still all zero
    // Four bytes a texel, the darkness in red: the software rasteriser filters such textures in
    // 8-bit fixed point, single-channel ones in floats at several times the cost.
    g.shadowTexels.assign(static_cast<size_t>(GroundShadows::kSize) * GroundShadows::kSize * 4, 0);
    if (dark) {
        const std::vector<uint8_t>& darkness = s.Darkness();
        // Spreads one darkness byte to the red byte of each texel: value k goes to byte 4k. The
        // map must not hold more than kSize * kSize values.
        for (size_t k = 0; k < darkness.size(); ++k) g.shadowTexels[k * 4] = darkness[k];
    }
    glBindTexture(GL_TEXTURE_2D, g.shadowTexture);
    // Pixel store settings are shared by the whole context, so the alignment is set here; rows of
    // 4-byte texels always fit it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GroundShadows::kSize, GroundShadows::kSize, GL_RGBA, GL_UNSIGNED_BYTE,
                    g.shadowTexels.data());
    g.shadowTextureDark = dark;
}

// Draws opaque groups first, then translucent objects over them. The viewport must not be empty,
// as its height is a divisor.
void SceneRenderer::DrawCamera(const Camera& camera, const glm::mat4& world, const PixelRect& viewport) {
    if (!gpu_ || !gpu_->programs[0].id) return;
    const DrawList& c = list_;
    const float aspect = static_cast<float>(viewport.w) / static_cast<float>(viewport.h);
    const glm::mat4 view = CameraView(world);
    viewProjection_ = CameraProjection(camera, aspect) * view;
    // Forces the first DrawGroup to bind its program and send the uniforms again: the view has
    // changed even if the program has not.
    bound_ = -1;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the z mirror of the view turns counter-clockwise faces clockwise
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    // Near to far, so hidden surfaces fail the depth test before they are shaded; the board
    // (the plane) goes last under everything.
    std::vector<std::pair<float, const DrawInstance*>> order;
    // DrawGroup uploads one contiguous array, so the instances are copied here in their sorted
    // order.
    std::vector<DrawInstance> sortedGroup;
    for (int m = 0; m < kMeshes; ++m) {
        const auto& list = c.opaque[static_cast<size_t>(m)];
        if (list.empty()) continue;
        order.clear();
        const DrawInstance* ground = m == static_cast<int>(Mesh::Plane) && c.groundPlane >= 0
                                         ? &list[static_cast<size_t>(c.groundPlane)]
                                         : nullptr;
        for (const DrawInstance& inst : list)
            if (&inst != ground) order.push_back({(view * inst.model[3]).z, &inst});
        // View z is negative in front of the camera, so the larger value is the nearer: -3 goes
        // before -8.
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        sortedGroup.clear();
        for (const auto& [depth, inst] : order) sortedGroup.push_back(*inst);
        const Program program = ProgramOf(static_cast<Mesh>(m));
        if (!sortedGroup.empty()) DrawGroup(static_cast<Mesh>(m), program, sortedGroup.data(), sortedGroup.size());
        // The ground needs a draw call of its own because uShadowOn holds for a whole call, and
        // other planes must not show its shadows.
        if (ground) DrawGroup(Mesh::Plane, program, ground, 1, true);  // under everything, with the shadows
    }

    if (!c.translucent.empty()) {
        glEnable(GL_BLEND);
        // The alpha channel gets its own factors so that an opaque picture stays opaque: alpha 0.5
        // over 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Translucent objects are still tested against the opaque depth but do not write theirs,
        // so they cannot cut out one another.
        glDepthMask(GL_FALSE);
        // Sorts a copy, since the list is shared by the cameras and each sees its own order.
        std::vector<DrawList::Translucent> sorted = c.translucent;
        std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
            return (view * a.instance.model[3]).z < (view * b.instance.model[3]).z;  // far first (view z < 0)
        });
        // Consecutive translucent objects of one mesh share a draw call.
        std::vector<DrawInstance> run;
        // Only neighbours in the sorted order are joined, to keep far before near: cube, cube,
        // sphere, cube makes three calls.
        for (size_t i = 0; i < sorted.size();) {
            const Mesh mesh = sorted[i].mesh;
            run.clear();
            for (; i < sorted.size() && sorted[i].mesh == mesh; ++i) run.push_back(sorted[i].instance);
            DrawGroup(mesh, ProgramOf(mesh), run.data(), run.size());
        }
    }
    // Leaves depth writes on and the other states off for whatever draws next.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

// Draws count instances of one mesh in a single call, under the blend and depth state set by
// DrawCamera. The instances are copied to the GPU here, so the caller may reuse its array
// afterwards.
void SceneRenderer::DrawGroup(Mesh mesh, int program, const DrawInstance* instances, size_t count, bool ground) {
    Gpu& g = *gpu_;
    // Uniform values stay with their program, so they are sent only when the program changes
    // within a camera.
    if (program != bound_) {
        const Gpu::ProgramGl& p = g.programs[static_cast<size_t>(program)];
        glUseProgram(p.id);
        if (p.shadow >= 0) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, g.shadowTexture);
            glUniform1i(p.shadow, 0);
        }
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection_));
        glUniform3fv(p.lightDirection, 1, glm::value_ptr(list_.lightDirection));
        glUniform3fv(p.lightColor, 1, glm::value_ptr(list_.lightColor));
        bound_ = program;
    }
    const GLint shadowOn = g.programs[static_cast<size_t>(program)].shadowOn;
    // Set outside the block above because the ground and the other planes share one program and
    // differ only in this value.
    if (shadowOn >= 0) glUniform1f(shadowOn, ground && list_.shadows.Present() ? 1.0f : 0.0f);
    const Gpu::MeshGpu& m = g.meshes[static_cast<size_t>(mesh)];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(DrawInstance));
    // Orphan the buffer each upload so the driver never waits on a draw still reading it.
    glBufferData(GL_ARRAY_BUFFER, bytes, instances, GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(DrawInstance));
    // A matrix attribute takes one location per column: locations 3 to 6, each sizeof(glm::vec4)
    // bytes after the one before.
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(DrawInstance, model) + col * sizeof(glm::vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawInstance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawInstance, emission)));
    glVertexAttribPointer(9, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawInstance, hiddenFaces)));
    gl::DrawElementsInstanced(stats_.drawCalls, GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                              static_cast<GLsizei>(count));
    // Counts drawn instances, so an object seen by two cameras counts twice.
    stats_.objects += static_cast<int>(count);
}

}  // namespace rg
