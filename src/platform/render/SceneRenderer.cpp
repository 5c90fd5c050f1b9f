#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Gl.h"
#include "platform/render/Meshes.h"

namespace rg {
namespace {

// Lighting is computed per vertex (faces are flat, spheres small); the per-instance values are
// flat so a software rasteriser does not interpolate them. No branches: every branch would run
// for every pixel there.
const char* const kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;  // towards the light
uniform vec3 uLightColor;
out vec2 vUv;
out vec3 vObject;
out vec3 vLight;
flat out vec3 vScale;
flat out vec3 vAxis;
flat out vec4 vColor;
flat out vec4 vEmission;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    mat3 m = mat3(model);
    vec3 s2 = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-12));
    // Inverse transpose of rotation times scale: the rotation applied to n divided by the scale.
    vec3 n = normalize(m * (aNormal / s2));
    float diffuse = max(dot(n, uLightDirection), 0.0);
    vec3 ambient = mix(vec3(0.30, 0.30, 0.33), vec3(0.46, 0.47, 0.50), n.y * 0.5 + 0.5);
    vLight = ambient + uLightColor * diffuse * 0.8;
    vScale = sqrt(s2);
    vObject = aPosition;
    vAxis = abs(aNormal);
    vUv = aUv;
    vColor = iColor;
    vEmission = iEmission;
    gl_Position = uViewProjection * model * vec4(aPosition, 1.0);
}
)";

const char* const kFragment = R"(
in vec2 vUv;
in vec3 vObject;
in vec3 vLight;
flat in vec3 vScale;
flat in vec3 vAxis;
flat in vec4 vColor;
flat in vec4 vEmission;
uniform float uBevel;  // 1 for cubes: a darker rim along the edges of each face
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 base = vColor;
    float cells = vEmission.a;
    float parity = mod(floor(vUv.x * cells) + floor(vUv.y * cells), 2.0) * step(0.5, cells);
    base.rgb = mix(base.rgb, base.rgb * 1.6 + 0.04, parity);
    // Distance to the nearest edge of this face in world units (the face's own axis is left out).
    vec3 d = (0.5 - abs(vObject)) * vScale + vAxis * 1e3;
    float e = min(d.x, min(d.y, d.z));
    base.rgb *= mix(1.0, mix(0.72, 1.0, smoothstep(0.0, 0.07, e)), uBevel);
    fragColor = vec4(min(base.rgb * vLight + vEmission.rgb, vec3(1.0)), base.a);
}
)";

constexpr int kMeshes = 3;

bool HiddenByScale(const glm::mat4& m) {
    for (int i = 0; i < 3; ++i)
        if (glm::dot(glm::vec3(m[i]), glm::vec3(m[i])) == 0.0f) return true;
    return false;
}

// The renderer's presentation offsets on top of its object's world matrix.
glm::mat4 WithPresentation(const Renderer& r, const glm::mat4& world) {
    if (r.visualScale == glm::vec3(1.0f) && r.visualOffset == glm::vec3(0.0f)) return world;
    return glm::translate(glm::mat4(1.0f), r.visualOffset) * world * glm::scale(glm::mat4(1.0f), r.visualScale);
}

}  // namespace

struct SceneRenderer::Gpu {
    GLuint program = 0;
    GLint viewProjection = -1, lightDirection = -1, lightColor = -1, bevel = -1;
    GLuint instanceBuffer = 0;
    size_t instanceCapacity = 0;
    struct MeshGpu {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
    };
    std::array<MeshGpu, kMeshes> meshes;

    ~Gpu() {
        for (MeshGpu& m : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vertices);
            glDeleteBuffers(1, &m.indices);
        }
        glDeleteBuffers(1, &instanceBuffer);
        if (program) glDeleteProgram(program);
    }
};

void DrawList::Clear() {
    cameras.clear();
    for (auto& v : opaque) v.clear();
    translucent.clear();
    lightDirection = {0, 1, 0};
    lightColor = {1, 1, 1};
}

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init() {
    gpu_ = std::make_unique<Gpu>();
    Gpu& g = *gpu_;
    g.program = gl::BuildProgram("scene", kVertex, kFragment);
    if (!g.program) return false;
    g.viewProjection = glGetUniformLocation(g.program, "uViewProjection");
    g.lightDirection = glGetUniformLocation(g.program, "uLightDirection");
    g.lightColor = glGetUniformLocation(g.program, "uLightColor");
    g.bevel = glGetUniformLocation(g.program, "uBevel");
    glGenBuffers(1, &g.instanceBuffer);

    for (int i = 0; i < kMeshes; ++i) {
        const MeshData data = BuildMesh(static_cast<Mesh>(i));
        Gpu::MeshGpu& m = g.meshes[static_cast<size_t>(i)];
        glGenVertexArrays(1, &m.vao);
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
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
        for (GLuint a = 3; a <= 8; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(0);
    return true;
}

glm::mat4 CameraView(const glm::mat4& cameraWorld) {
    // The camera's frame without scale, inverted, then mirrored in z: GL looks along -z.
    glm::mat4 frame(1.0f);
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis(cameraWorld[i]);
        const float len = glm::length(axis);
        frame[i] = glm::vec4(len > 0 ? axis / len : glm::vec3(i == 0, i == 1, i == 2), 0);
    }
    frame[3] = cameraWorld[3];
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(frame);
}

glm::mat4 CameraProjection(const Camera& camera, float aspect) {
    const float nearPlane = std::max(camera.nearPlane, 1e-3f);
    const float farPlane = std::max(camera.farPlane, nearPlane * 2);
    if (camera.orthographic) {
        const float h = camera.orthographicSize, w = h * aspect;
        return glm::ortho(-w, w, -h, h, nearPlane, farPlane);
    }
    const float fov = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect, nearPlane, farPlane);
}

void CollectDrawList(const Scene& scene, DrawList& out) {
    out.Clear();
    bool hasLight = false;
    struct Walker {
        DrawList& c;
        bool& hasLight;
        void Visit(const GameObject& o, const glm::mat4& parent) {
            if (!o.ActiveSelf()) return;
            const Transform& t = o.transform;
            const glm::mat4 world = parent * glm::translate(glm::mat4(1.0f), t.localPosition) *
                                    glm::mat4_cast(t.localRotation) * glm::scale(glm::mat4(1.0f), t.localScale);
            for (const auto& comp : o.Components()) {
                const Component* component = comp.get();
                if (!component->enabled) continue;
                if (const auto* r = component->As<Renderer>()) {
                    if (HiddenByScale(world)) continue;
                    DrawInstance inst{WithPresentation(*r, world), glm::vec4(1), glm::vec4(0)};
                    if (r->material) {
                        const Color col = r->material->color();
                        const Color em = r->material->HasColor("_EmissionColor")
                                             ? r->material->GetColor("_EmissionColor")
                                             : Color::Black();
                        inst.color = {col.r, col.g, col.b, col.a};
                        inst.emission = {em.r, em.g, em.b, 0};
                        if (r->material->texture == TextureKind::Checker)
                            inst.emission.a = std::max(1.0f, r->material->checkerCells);
                    }
                    inst.emission += glm::vec4(r->flash.r, r->flash.g, r->flash.b, 0) * std::max(0.0f, r->flash.a);
                    if (inst.color.a <= 0.0f) continue;
                    if (inst.color.a < 1.0f) c.translucent.push_back({r->mesh, inst});
                    else c.opaque[static_cast<size_t>(r->mesh)].push_back(inst);
                } else if (const auto* cam = component->As<Camera>()) {
                    c.cameras.push_back({cam, world});
                } else if (const auto* light = component->As<Light>()) {
                    if (!hasLight) {
                        hasLight = true;
                        const glm::vec3 forward = glm::mat3(world) * glm::vec3(0, 0, 1);
                        if (glm::length(forward) > 0) c.lightDirection = -glm::normalize(forward);
                        c.lightColor = glm::vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
                    }
                }
            }
            for (const GameObject* child : t.Children()) Visit(*child, world);
        }
    } walker{out, hasLight};
    for (const auto& o : scene.Objects())
        if (!o->transform.Parent()) walker.Visit(*o, glm::mat4(1.0f));
    std::stable_sort(out.cameras.begin(), out.cameras.end(),
                     [](const auto& a, const auto& b) { return a.camera->depth < b.camera->depth; });
}

void SceneRenderer::Draw(const Scene& scene, const PixelRect& picture, const std::function<void()>& behindScene) {
    stats_ = {};
    CollectDrawList(scene, list_);
    const DrawList& c = list_;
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
    for (const auto& entry : c.cameras) {
        const Camera& cam = *entry.camera;
        const float sx = static_cast<float>(picture.w) / kReferenceWidth;
        const float sy = static_cast<float>(picture.h) / kReferenceHeight;
        PixelRect vp{picture.x + static_cast<int>(std::lround(cam.viewportX * sx)),
                     picture.y + static_cast<int>(std::lround(cam.viewportY * sy)),
                     static_cast<int>(std::lround(cam.viewportW * sx)),
                     static_cast<int>(std::lround(cam.viewportH * sy))};
        // Keep the viewport inside the picture.
        const int x1 = std::min(vp.x + vp.w, picture.x + picture.w), y1 = std::min(vp.y + vp.h, picture.y + picture.h);
        vp.x = std::max(vp.x, picture.x);
        vp.y = std::max(vp.y, picture.y);
        vp.w = x1 - vp.x;
        vp.h = y1 - vp.y;
        if (vp.w <= 0 || vp.h <= 0) continue;
        glViewport(vp.x, vp.y, vp.w, vp.h);
        glScissor(vp.x, vp.y, vp.w, vp.h);
        glDepthMask(GL_TRUE);
        if (cam.clearsBackground) {
            const Color& bg = cam.backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        if (first) {
            first = false;
            if (behindScene) {
                behindScene();
                glViewport(vp.x, vp.y, vp.w, vp.h);
                glScissor(vp.x, vp.y, vp.w, vp.h);
            }
        }
        ++stats_.cameras;
        if (cam.drawsObjects) DrawCamera(cam, entry.world, vp);
    }
    glDisable(GL_SCISSOR_TEST);
}

void SceneRenderer::DrawCamera(const Camera& camera, const glm::mat4& world, const PixelRect& viewport) {
    if (!gpu_ || !gpu_->program) return;
    Gpu& g = *gpu_;
    const DrawList& c = list_;
    const float aspect = static_cast<float>(viewport.w) / static_cast<float>(viewport.h);
    const glm::mat4 view = CameraView(world);
    const glm::mat4 viewProjection = CameraProjection(camera, aspect) * view;

    glUseProgram(g.program);
    glUniformMatrix4fv(g.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(g.lightDirection, 1, glm::value_ptr(c.lightDirection));
    glUniform3fv(g.lightColor, 1, glm::value_ptr(c.lightColor));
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
    std::vector<DrawInstance> sortedGroup;
    for (int m = 0; m < kMeshes; ++m) {
        const auto& list = c.opaque[static_cast<size_t>(m)];
        if (list.empty()) continue;
        order.clear();
        for (const DrawInstance& inst : list) order.push_back({(view * inst.model[3]).z, &inst});
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        sortedGroup.clear();
        for (const auto& [depth, inst] : order) sortedGroup.push_back(*inst);
        DrawGroup(static_cast<Mesh>(m), sortedGroup.data(), sortedGroup.size());
    }

    if (!c.translucent.empty()) {
        std::vector<DrawList::Translucent> sorted = c.translucent;
        std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
            return (view * a.instance.model[3]).z < (view * b.instance.model[3]).z;  // far first (view z < 0)
        });
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // Consecutive translucent objects of one mesh share a draw call.
        std::vector<DrawInstance> run;
        for (size_t i = 0; i < sorted.size();) {
            const Mesh mesh = sorted[i].mesh;
            run.clear();
            for (; i < sorted.size() && sorted[i].mesh == mesh; ++i) run.push_back(sorted[i].instance);
            DrawGroup(mesh, run.data(), run.size());
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

void SceneRenderer::DrawGroup(Mesh mesh, const DrawInstance* instances, size_t count) {
    Gpu& g = *gpu_;
    const Gpu::MeshGpu& m = g.meshes[static_cast<size_t>(mesh)];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(DrawInstance));
    // Orphan the buffer each upload so the driver never waits on a draw still reading it.
    glBufferData(GL_ARRAY_BUFFER, bytes, instances, GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(DrawInstance));
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(DrawInstance, model) + col * sizeof(glm::vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawInstance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawInstance, emission)));
    glUniform1f(g.bevel, mesh == Mesh::Cube ? 1.0f : 0.0f);
    gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    stats_.objects += static_cast<int>(count);
}

}  // namespace rg
