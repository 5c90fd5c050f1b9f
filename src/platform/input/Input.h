#pragma once
// What the game reads of the player's input this frame. The pointer is in reference pixels of
// the 1080 x 1920 portrait screen, origin bottom-left; the back key is Escape on the desktop.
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
    float wheel = 0;           // mouse wheel steps this frame, positive away from the user
    uint64_t clickObject = 0;  // id of an object whose button is clicked this frame (the driver's `click`)
    AdOutcome adOutcome = AdOutcome::None;

    bool operator==(const FrameInput&) const = default;
};

class Input {
public:
    static glm::vec2 PointerPosition();
    static bool PointerHeld();
    static bool BackKeyDown();  // went down in this frame

    // The input of the frame that runs now; the engine's input steps may take parts of it.
    static FrameInput& Current();

    // --- Fed by the window or the script between frames ------------------------------------
    static void PointerDown(float x, float y);
    static void PointerMove(float x, float y);
    static void PointerUp();
    static void PressBack();
    static void TypeText(const std::string& utf8);
    static void Backspace();
    static void Wheel(float steps);
    static void Click(uint64_t objectId);
    static void SetAdOutcome(AdOutcome outcome);
    // What gathered since the last call; the pointer's position and held state carry over.
    static FrameInput TakePending();
    // Forgets all input, pending and current.
    static void Reset();
};

}  // namespace rg
