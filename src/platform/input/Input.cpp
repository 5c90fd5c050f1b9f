#include "platform/input/Input.h"

namespace rg {

Input::Frame& Input::Current() {
    static Frame frame;
    return frame;
}

glm::vec2 Input::PointerPosition() { return Current().pointer; }
bool Input::PointerHeld() { return Current().held; }
bool Input::BackKeyDown() { return Current().back; }

void Input::PointerDown(float x, float y) {
    Frame& f = Current();
    f.pointer = {x, y};
    f.held = true;
    f.wentDown = true;
}

void Input::PointerMove(float x, float y) { Current().pointer = {x, y}; }

void Input::PointerUp() {
    Frame& f = Current();
    if (!f.held && !f.wentDown) return;
    f.held = false;
    f.wentUp = true;
}

void Input::PressBack() { Current().back = true; }
void Input::TypeText(const std::string& utf8) { Current().typed.push_back(utf8); }
void Input::Backspace() { ++Current().backspaces; }
void Input::Wheel(float steps) { Current().wheel += steps; }

void Input::EndFrame() {
    Frame& f = Current();
    f.wentDown = f.wentUp = f.back = false;
    f.typed.clear();
    f.backspaces = 0;
    f.wheel = 0;
}

void Input::Reset() { Current() = Frame{}; }

}  // namespace rg
