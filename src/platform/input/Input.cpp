#include "platform/input/Input.h"

namespace rg {
namespace {

FrameInput& Pending() {
    static FrameInput pending;
    return pending;
}

}  // namespace

FrameInput& Input::Current() {
    static FrameInput frame;
    return frame;
}

glm::vec2 Input::PointerPosition() { return Current().pointer; }
bool Input::PointerHeld() { return Current().held; }
bool Input::BackKeyDown() { return Current().back; }

void Input::PointerDown(float x, float y) {
    FrameInput& f = Pending();
    f.pointer = {x, y};
    f.held = true;
    f.wentDown = true;
}

void Input::PointerMove(float x, float y) { Pending().pointer = {x, y}; }

void Input::PointerUp() {
    FrameInput& f = Pending();
    if (!f.held && !f.wentDown) return;
    f.held = false;
    f.wentUp = true;
}

void Input::PressBack() { Pending().back = true; }
void Input::TypeText(const std::string& utf8) { Pending().typed.push_back(utf8); }
void Input::Backspace() { ++Pending().backspaces; }
void Input::Wheel(float steps) { Pending().wheel += steps; }
void Input::Click(uint64_t objectId) { Pending().clickObject = objectId; }
void Input::SetAdOutcome(AdOutcome outcome) { Pending().adOutcome = outcome; }

FrameInput Input::TakePending() {
    FrameInput& p = Pending();
    FrameInput taken = p;
    p = FrameInput{};
    p.pointer = taken.pointer;
    p.held = taken.held;
    return taken;
}

void Input::Reset() {
    Pending() = FrameInput{};
    Current() = FrameInput{};
}

}  // namespace rg
