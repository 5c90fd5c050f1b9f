/*
 * Turns game events into short visual answers, each driven by an age in seconds. Answer starts or
 * restarts an age and draws at once; Update then advances the running ages and redraws until each
 * passes its length. Cubes are kept in a list by object id, while the burst, edges, refused
 * preview and pulse have one age each, where a negative value means idle. An answer that ends puts
 * its visuals back to rest, so the Show methods both animate and clean up.
 */
#include "screen/FeedbackMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "field/GestionarCubs.h"
#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/UiComponents.h"
#include "screen/EventFeed.h"

namespace {

constexpr float kSquashDepth = 0.3f;  // a landed cube starts this much lower, and half as much wider
constexpr float kBurstReach = 1.4f;   // board units the burst's spheres fly out
constexpr float kBurstSize = 0.26f;   // their diameter at the start
constexpr float kShake = 0.1f;        // board units of the refused preview's shake, at its start
constexpr float kShakeHz = 20;
constexpr float kPulseGrowth = 0.25f;

// 1 at the start of an answer of `length` seconds, falling to 0 at its end, easing out.
float Fading(float age, float length) {
    // The square makes the fall quick at first and slow at the end: halfway through, left is 0.5
    // and the result 0.25.
    const float left = 1.0f - std::clamp(age / length, 0.0f, 1.0f);
    return left * left;
}

rg::Renderer* RendererOf(rg::GameObject* o) { return o ? o->GetComponent<rg::Renderer>() : nullptr; }

}  // namespace

void FeedbackMotion::Answer(const GameEvent& event) {
    using Kind = GameEvent::Kind;
    switch (event.kind) {
        case Kind::CubeCreated:
        case Kind::CubeLanded:
        case Kind::BallOnCube:
            if (!event.object) return;
            // A cube has at most one answer: a new event drops the old one and starts from age 0.
            // The id is stored instead of the pointer, so a cube destroyed in the meantime is
            // never dereferenced.
            std::erase_if(cubes_, [&](const CubeAnswer& c) { return c.id == event.object->Id(); });
            cubes_.push_back({event.object->Id(), 0.0f, event.kind != Kind::BallOnCube});
            break;
        case Kind::PickupCollected:
            burstAge_ = 0;
            burstAt_ = event.position;
            if (burstMaterial) {
                burstMaterial->SetMainColor(event.color);
                burstMaterial->SetColor("_EmissionColor",
                                        {event.color.r * 0.5f, event.color.g * 0.5f, event.color.b * 0.5f, 1});
            }
            break;
        case Kind::BallLost: edgeAge_ = 0; break;
        case Kind::CubeRefused:
            refusedAge_ = 0;
            refusedAt_ = gc ? gc->TrobarAltDisponible(event.position) : event.position;
            // A negative height from TrobarAltDisponible is not used as a place; the preview then
            // takes the height of the event itself.
            if (refusedAt_.y < 0.0f) refusedAt_.y = event.position.y;
            break;
        case Kind::NewRecord: pulseAge_ = 0; break;
        default: return;
    }
    // A step of 0 draws the new answer without ageing those already running. Kinds without motion
    // have returned before this.
    Show(0.0f);  // within the frame of the event
}

void FeedbackMotion::Update() { Show(rg::Time::unscaledDeltaTime()); }

void FeedbackMotion::Show(float dt) {
    // Idle ages are negative and must stay so; adding time to them would eventually bring them to
    // 0 and start an answer without an event.
    for (float* age : {&burstAge_, &edgeAge_, &refusedAge_, &pulseAge_})
        if (*age >= 0) *age += dt;
    ShowCubes(dt);
    ShowBurst();
    ShowEdges();
    ShowRefused();
    ShowPulse();
}

// A cube broken meanwhile is simply no longer found.
void FeedbackMotion::ShowCubes(float dt) {
    // Avoids walking through all the scene's objects when no cube has an answer running.
    if (cubes_.empty()) return;
    for (CubeAnswer& c : cubes_) c.age += dt;
    for (const auto& o : rg::CurrentScene().Objects()) {
        const auto it =
            std::find_if(cubes_.begin(), cubes_.end(), [&](const CubeAnswer& c) { return c.id == o->Id(); });
        if (it == cubes_.end()) continue;
        rg::Renderer* r = RendererOf(o.get());
        if (!r) continue;
        if (it->squash) {
            const float k = Fading(it->age, kSquash);
            // At the start k is 1, so the cube is 0.7 of its height and 1.15 of its width and
            // depth; at the end all three are back to 1.
            const float sy = 1.0f - kSquashDepth * k, sxz = 1.0f + kSquashDepth * 0.5f * k;
            r->visualScale = {sxz, sy, sxz};
            // Scaling happens about the centre, so the cube is lowered by half the height it lost
            // to keep its base in place: with sy = 0.7 and a local height of 1, the offset is
            // -0.15.
            r->visualOffset = {0.0f, -(1.0f - sy) * 0.5f * o->transform.localScale.y, 0.0f};
        } else {
            // The flash fades linearly, unlike the squash: 0.04 s into its 0.08 s the alpha is
            // 0.45.
            r->flash = {1, 1, 1, 0.9f * (1.0f - std::clamp(it->age / kHitFlash, 0.0f, 1.0f))};
        }
        // All three fields are reset whichever answer ends, because a hit can replace a squash
        // midway and would otherwise leave the cube deformed.
        if (it->age >= (it->squash ? kSquash : kHitFlash)) {
            r->visualScale = glm::vec3(1.0f);
            r->visualOffset = glm::vec3(0.0f);
            r->flash = {0, 0, 0, 0};
        }
    }
    // Uses the same limits as the reset above, so an entry leaves the list after its renderer was
    // restored. Entries whose cube is gone expire here too.
    std::erase_if(cubes_, [](const CubeAnswer& c) { return c.age >= (c.squash ? kSquash : kHitFlash); });
}

void FeedbackMotion::ShowBurst() {
    const bool on = Running(burstAge_, kBurst);
    for (size_t i = 0; i < burst.size(); ++i) {
        rg::GameObject* o = burst[i];
        if (o->ActiveSelf() != on) o->SetActive(on);
        if (!on) continue;
        const float t = std::clamp(burstAge_ / kBurst, 0.0f, 1.0f);
        // Spreads the spheres evenly around a horizontal circle; with 8 of them they stand 45
        // degrees apart.
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(burst.size());
        // The spheres leave fast and slow down: at half time the reach is 1.4 * 0.75 = 1.05, while
        // their size has halved to 0.13.
        const float reach = kBurstReach * (1.0f - (1.0f - t) * (1.0f - t));
        o->transform.SetPosition(burstAt_ + glm::vec3(std::cos(angle) * reach, 0.0f, std::sin(angle) * reach));
        o->transform.localScale = glm::vec3(kBurstSize * (1.0f - t));
    }
    if (!on) burstAge_ = -1;
}

void FeedbackMotion::ShowEdges() {
    const bool on = Running(edgeAge_, kEdgeFlash);
    for (rg::GameObject* o : edges)
        if (o->ActiveSelf() != on) o->SetActive(on);
    if (on && edgeMaterial) edgeMaterial->SetMainColor({1, 0.12f, 0.1f, 0.85f * Fading(edgeAge_, kEdgeFlash)});
    if (!on) edgeAge_ = -1;
}

void FeedbackMotion::ShowRefused() {
    if (!refused) return;
    const bool on = Running(refusedAge_, kRefused);
    if (refused->ActiveSelf() != on) refused->SetActive(on);
    if (!on) {
        refusedAge_ = -1;
        return;
    }
    const float k = Fading(refusedAge_, kRefused);
    // At 20 Hz over 0.25 s the preview swings five times, and k shrinks the swing to nothing by
    // the end.
    const float shake = kShake * k * std::sin(2.0f * std::numbers::pi_v<float> * kShakeHz * refusedAge_);
    refused->transform.SetPosition(refusedAt_ + glm::vec3(shake, 0.0f, 0.0f));
    if (refusedMaterial) refusedMaterial->SetMainColor({1, 0.1f, 0.08f, 0.35f + 0.35f * k});
}

void FeedbackMotion::ShowPulse() {
    if (!timer) return;
    auto* rt = timer->gameObject().GetComponent<rg::RectTransform>();
    if (!rt) return;
    const bool on = Running(pulseAge_, kPulse);
    // Half a sine wave: the scale goes from 1 up to 1.25 at half time and back to 1, so the pulse
    // starts and ends without a jump.
    rt->visualScale = on ? 1.0f + kPulseGrowth * std::sin(std::numbers::pi_v<float> * pulseAge_ / kPulse) : 1.0f;
    if (!on) pulseAge_ = -1;
}
