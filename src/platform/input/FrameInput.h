#pragma once
// The player's input as it reaches a frame, and the names of the keys and buttons that feed it.
// The game reads it through the Input facade (platform/Facades.h).
//
// Keys and controller buttons that move over the screen reach the game as navigation keys
// (NavKey): the window maps SDL's keys and game-controller buttons onto them, the driver their
// names (KeyByName, ButtonByName).
//
// Input reaches a frame as one value, FrameInput: the window or the driver feed events between
// frames (Input::PointerDown, Input::PressBack, ...), Input::TakePending() hands over what
// gathered, and the engine's input step makes it the frame's input. A recorder that copies the
// FrameInput of every frame can play the same run back.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/Facades.h"

namespace rg {

// What a named key or controller button does: a navigation key, or the back key.
struct KeyPress {
    bool back = false;
    NavKey key = NavKey::Press;
};
// SDL key names (Tab, Return, Space, Escape, Up, Down, Left, Right); false for others.
bool KeyByName(const std::string& name, KeyPress& out);
// Controller buttons by SDL's game-controller names (a, b, start, dpup, dpdown, dpleft, dpright).
bool ButtonByName(const std::string& name, KeyPress& out);
// The names KeyByName and ButtonByName know, separated by spaces.
std::string KeyNames();
std::string ButtonNames();

// What the rewarded video's player is told to do in a frame's input step.
enum class AdOutcome : uint8_t { None, Finish, Close };

struct FrameInput {
    glm::vec2 pointer{540, 960};
    bool held = false;
    bool wentDown = false;
    bool wentUp = false;
    bool back = false;
    std::vector<std::string> typed;  // text entered this frame (UTF-8)
    int backspaces = 0;
    std::vector<NavKey> keys;  // navigation keys that went down this frame, in order
    float wheel = 0;           // mouse wheel steps this frame, positive away from the user
    uint64_t clickObject = 0;  // id of an object whose button is clicked this frame (the driver's `click`)
    AdOutcome adOutcome = AdOutcome::None;
    bool focusLost = false;  // the window or the page lost the focus (the game pauses)

    bool operator==(const FrameInput&) const = default;
};

}  // namespace rg
