/*
 * Gathers input events into a pending FrameInput and answers the game's questions from the current
 * one. The feeding methods write only to the pending value, so an event arriving mid-frame does
 * not change what the game reads until TakePending hands it over. Two constant tables translate
 * key and button names into presses.
 */
#include "platform/Facades.h"
#include "platform/input/FrameInput.h"

#include <algorithm>
#include <array>

#include "platform/core/EngineContext.h"

namespace rg {
namespace {

FrameInput& Pending() { return EngineContext::Current().input.pending; }

struct NamedPress {
    const char* name;
    KeyPress press;
};

// For an entry whose first field is true, the NavKey is only a filler: Input::Press looks at the
// back flag first.
constexpr NamedPress kKeys[] = {
    {"Tab", {false, NavKey::Next}},    {"Return", {false, NavKey::Press}}, {"Space", {false, NavKey::Press}},
    {"Escape", {true, NavKey::Press}}, {"Up", {false, NavKey::Up}},        {"Down", {false, NavKey::Down}},
    {"Left", {false, NavKey::Left}},   {"Right", {false, NavKey::Right}},
};
constexpr NamedPress kButtons[] = {
    {"a", {false, NavKey::Press}},       {"b", {true, NavKey::Press}},      {"start", {false, NavKey::Pause}},
    {"dpup", {false, NavKey::Up}},       {"dpdown", {false, NavKey::Down}}, {"dpleft", {false, NavKey::Left}},
    {"dpright", {false, NavKey::Right}},
};

// The match is exact and case-sensitive; `out` is left untouched when the name is unknown.
template <size_t N>
bool Find(const NamedPress (&table)[N], const std::string& name, KeyPress& out) {
    for (const NamedPress& n : table)
        if (name == n.name) {
            out = n.press;
            return true;
        }
    return false;
}

template <size_t N>
std::string Names(const NamedPress (&table)[N]) {
    std::string out;
    for (const NamedPress& n : table) {
        if (!out.empty()) out += ' ';
        out += n.name;
    }
    return out;
}

}  // namespace

const char* NavKeyName(NavKey key) {
    // Indexed by the enum's value, so the order must follow NavKey: Up is 2 and finds the third
    // name. A value past the end gives "?".
    static constexpr std::array<const char*, kNavKeyCount> names{"Next", "Previous", "Up",    "Down",
                                                                 "Left", "Right",    "Press", "Pause"};
    const auto i = static_cast<size_t>(key);
    return i < names.size() ? names[i] : "?";
}

bool KeyByName(const std::string& name, KeyPress& out) { return Find(kKeys, name, out); }
bool ButtonByName(const std::string& name, KeyPress& out) { return Find(kButtons, name, out); }
std::string KeyNames() { return Names(kKeys); }
std::string ButtonNames() { return Names(kButtons); }

FrameInput& Input::Current() { return EngineContext::Current().input.current; }

glm::vec2 Input::PointerPosition() { return Current().pointer; }
bool Input::BackKeyDown() { return Current().back; }
bool Input::KeyDown(NavKey key) {
    const std::vector<NavKey>& keys = Current().keys;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// State and edges are kept apart so that a quick tap is not lost: down and up between two frames
// leave held false but wentDown and wentUp both true.
void Input::PointerDown(float x, float y) {
    FrameInput& f = Pending();
    f.pointer = {x, y};
    f.held = true;
    f.wentDown = true;
}

void Input::PointerMove(float x, float y) { Pending().pointer = {x, y}; }

void Input::PointerUp() {
    FrameInput& f = Pending();
    // Drops a release that has no press behind it. A press from an earlier frame still counts,
    // because held carries over.
    if (!f.held && !f.wentDown) return;
    f.held = false;
    f.wentUp = true;
}

void Input::PressBack() { Pending().back = true; }
void Input::LoseFocus() { Pending().focusLost = true; }
// Keys and typed text are appended, so several in one frame keep their order.
void Input::PressKey(NavKey key) { Pending().keys.push_back(key); }
void Input::Press(const KeyPress& press) {
    if (press.back) PressBack();
    else PressKey(press.key);
}
void Input::TypeText(const std::string& utf8) { Pending().typed.push_back(utf8); }
void Input::Backspace() { ++Pending().backspaces; }
// Steps add up within a frame: 1 and then -0.5 give 0.5.
void Input::Wheel(float steps) { Pending().wheel += steps; }
// Only one click fits in a frame; a later one replaces the earlier. The ad outcome behaves the
// same way.
void Input::Click(uint64_t objectId) { Pending().clickObject = objectId; }
void Input::SetAdOutcome(AdOutcome outcome) { Pending().adOutcome = outcome; }

FrameInput Input::TakePending() { return EngineContext::Current().input.TakePending(); }

}  // namespace rg
