#pragma once
// Turns an analogue stick into arrow presses: one when the stick leaves the dead zone towards a
// direction, then repeats while it stays there, first after a pause and then at a steady rate.
#include <optional>

#include "platform/Facades.h"

namespace rg {

class StickRepeat {
public:
    static constexpr float kDeadZone = 0.5f;      // of the full deflection
    static constexpr double kFirstRepeat = 0.40;  // seconds held before the first repeat
    static constexpr double kRepeatEvery = 0.15;  // seconds between later repeats

    // `x` right, `y` up, each -1..1; `now` in seconds. The arrow to press now, if any.
    std::optional<NavKey> Update(float x, float y, double now);

private:
    std::optional<NavKey> held_;
    double nextRepeat_ = 0;
};

}  // namespace rg
