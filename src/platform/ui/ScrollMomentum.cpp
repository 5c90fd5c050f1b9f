/*
 * Turns a drag's movement per frame into a smoothed speed, which Released hands over as the
 * fling's speed and Step then spends frame by frame.
 */
#include "platform/ui/ScrollMomentum.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

namespace rg {

void ScrollMomentum::Dragged(uint64_t id, float dy, float dt) {
    if (id != id_ || !dragging_) dragSpeed_ = 0;
    id_ = id;
    dragging_ = true;
    speed_ = 0;
    if (dt <= 0) return;
    // Each frame halves the gap to the newest speed: a steady 600 pixels per second gives 300,
    // then 450, then 525.
    dragSpeed_ += (dy / dt - dragSpeed_) * kSmoothing;
}

void ScrollMomentum::Released() {
    if (!dragging_) return;
    dragging_ = false;
    speed_ = std::abs(dragSpeed_) >= kSlowest ? dragSpeed_ : 0;
    dragSpeed_ = 0;
}

void ScrollMomentum::Step(Scene& scene, float dt) {
    if (speed_ == 0 || dt <= 0) return;
    Text* text = nullptr;
    for (const auto& o : scene.Objects())
        if (o->Id() == id_) text = o->GetComponent<Text>();
    // The list is looked up by id every frame, so one that is gone or hidden ends the fling.
    if (!text || !UiSystem::IsVisible(text->gameObject())) {
        speed_ = 0;
        return;
    }
    const float before = text->scrollOffset;
    UiSystem::Scroll(*text, speed_ * dt);
    speed_ *= std::exp(-dt / kDecay);
    if (text->scrollOffset == before || std::abs(speed_) < kSlowest) speed_ = 0;  // an end, or slow enough
}

}  // namespace rg
