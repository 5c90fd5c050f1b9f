#pragma once
// What the game reads of the player's input this frame. The pointer is in reference pixels of
// the 1080 x 1920 portrait screen, origin bottom-left; the back key is Escape on the desktop.
//
// Keys and controller buttons that move over the screen reach the game as navigation keys
// (NavKey): the window maps SDL's keys and game-controller buttons onto them, the driver their
// names (KeyByName, ButtonByName).
//
// Input reaches a frame as one value, FrameInput: the window or the driver feed events between
// frames (PointerDown, PressBack, ...), TakePending() hands over what gathered, and the engine's
// input step makes it the frame's input. A recorder that copies the FrameInput of every frame
// can play the same run back.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace rg {

// Tab and Shift+Tab, the arrows or the d-pad, Return / Space / A, Start.
enum class NavKey : uint8_t { Next = 0, Previous, Up, Down, Left, Right, Press, Pause };
constexpr int kNavKeyCount = 8;
const char* NavKeyName(NavKey key);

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

class Input {
public:
    static glm::vec2 PointerPosition();
    static bool BackKeyDown();        // went down in this frame
    static bool KeyDown(NavKey key);  // went down in this frame

    // The input of the frame that runs now; the engine's input steps may take parts of it.
    static FrameInput& Current();

    // --- Fed by the window or the script between frames ------------------------------------
    static void PointerDown(float x, float y);
    static void PointerMove(float x, float y);
    static void PointerUp();
    static void PressBack();
    static void LoseFocus();
    static void PressKey(NavKey key);
    static void Press(const KeyPress& press);  // the back key or a navigation key
    static void TypeText(const std::string& utf8);
    static void Backspace();
    static void Wheel(float steps);
    static void Click(uint64_t objectId);
    static void SetAdOutcome(AdOutcome outcome);
    // What gathered since the last call; the pointer's position and held state carry over.
    static FrameInput TakePending();
};

}  // namespace rg
