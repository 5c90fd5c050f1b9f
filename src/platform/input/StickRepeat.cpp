#include "platform/input/StickRepeat.h"

#include <cmath>

namespace rg {
namespace {

// The stick's direction: the larger of its two deflections, outside the dead zone.
std::optional<NavKey> Direction(float x, float y) {
    if (std::fabs(x) < StickRepeat::kDeadZone && std::fabs(y) < StickRepeat::kDeadZone) return std::nullopt;
    if (std::fabs(x) >= std::fabs(y)) return x > 0 ? NavKey::Right : NavKey::Left;
    return y > 0 ? NavKey::Up : NavKey::Down;
}

}  // namespace

std::optional<NavKey> StickRepeat::Update(float x, float y, double now) {
    const std::optional<NavKey> direction = Direction(x, y);
    if (direction != held_) {
        held_ = direction;
        nextRepeat_ = now + kFirstRepeat;
        return direction;
    }
    if (!held_ || now < nextRepeat_) return std::nullopt;
    nextRepeat_ = now + kRepeatEvery;
    return held_;
}

}  // namespace rg
