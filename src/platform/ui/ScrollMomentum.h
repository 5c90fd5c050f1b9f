#pragma once
// A list keeps moving after a touch drag lets go (a fling): the drag's last speed carries on
// and dies away, and stops at the list's ends or at the next press. Times are the frames'
// own (unscaled), so a scripted run flings the same way every time.
#include <cstdint>

namespace rg {

class Scene;

class ScrollMomentum {
public:
    // A drag moved the list `id` by `dy` reference pixels in a frame of `dt` seconds.
    void Dragged(uint64_t id, float dy, float dt);
    void Released();  // the pointer went up: the fling starts at the drag's speed
    void Stop() { speed_ = 0; }
    // Moves the flung list by this frame's share; `dt` seconds.
    void Step(Scene& scene, float dt);
    float Speed() const { return speed_; }  // reference pixels per second, of the fling or the drag

private:
    static constexpr float kDecay = 0.325f;    // seconds for the speed to fall to 1/e
    static constexpr float kSlowest = 20;      // reference pixels per second: the fling ends
    static constexpr float kSmoothing = 0.5f;  // weight of the latest frame in the drag's speed
    uint64_t id_ = 0;
    float dragSpeed_ = 0, speed_ = 0;
    bool dragging_ = false;
};

}  // namespace rg
