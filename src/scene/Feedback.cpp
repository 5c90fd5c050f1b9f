// The motion that answers the game's events, on its own object after the screens: the pools of
// shapes it draws (a burst, the board's edge strips, the red preview cube), none with a collider
// or a tag, and its place on the event feed.
#include "field/GestionarCubs.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderComponents.h"
#include "scene/SceneContext.h"
#include "screen/DadesPantalla.h"
#include "screen/EventFeed.h"
#include "screen/FeedbackMotion.h"

namespace {

constexpr int kBurstSpheres = 8;

rg::GameObject& Shape(SceneContext& ctx, rg::GameObject& parent, const char* name, rg::Mesh mesh,
                      const rg::MaterialPtr& material) {
    rg::GameObject& o = ctx.scene.CreateObject(name, &parent);
    rg::Renderer& r = o.AddComponent<rg::Renderer>();
    r.mesh = mesh;
    r.material = material;
    o.SetActive(false);
    return o;
}

}  // namespace

void BuildFeedback(SceneContext& ctx) {
    rg::GameObject& root = ctx.scene.CreateObject("Feedback");
    FeedbackMotion& motion = root.AddComponent<FeedbackMotion>();
    motion.gc = ctx.gc;
    motion.timer = ctx.dp->Temps;

    motion.burstMaterial = rg::MakeMaterial("FeedbackEsclat", rg::Color::White(), rg::Color::Black());
    for (int i = 0; i < kBurstSpheres; ++i)
        motion.burst.push_back(&Shape(ctx, root, "FeedbackEsclat", rg::Mesh::Sphere, motion.burstMaterial));

    // Strips just inside the board's edges, above its surface.
    motion.edgeMaterial = rg::MakeMaterial("FeedbackVora", {1, 0.12f, 0.1f, 0}, {0.8f, 0.1f, 0.05f, 1});
    const struct {
        glm::vec3 pos, size;
    } strips[] = {
        {{0, 0.03f, 4.85f}, {10, 0.04f, 0.3f}},
        {{0, 0.03f, -4.85f}, {10, 0.04f, 0.3f}},
        {{4.85f, 0.03f, 0}, {0.3f, 0.04f, 9.4f}},
        {{-4.85f, 0.03f, 0}, {0.3f, 0.04f, 9.4f}},
    };
    for (const auto& s : strips) {
        rg::GameObject& strip = Shape(ctx, root, "FeedbackVora", rg::Mesh::Cube, motion.edgeMaterial);
        strip.transform.localPosition = s.pos;
        strip.transform.localScale = s.size;
        motion.edges.push_back(&strip);
    }

    motion.refusedMaterial = rg::MakeMaterial("FeedbackRebuig", {1, 0.1f, 0.08f, 0.6f}, {0.5f, 0.02f, 0.02f, 1});
    motion.refused = &Shape(ctx, root, "FeedbackRebuig", rg::Mesh::Cube, motion.refusedMaterial);
    motion.refused->transform.localScale = glm::vec3(0.98f);

    ctx.feed->listeners.AddListener([&motion](const GameEvent& event) { motion.Answer(event); });
}
