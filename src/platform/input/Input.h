#pragma once
// What the game reads of the player's input this frame. The pointer is in reference pixels of
// the 1080 x 1920 portrait screen, origin bottom-left; the back key is Escape on the desktop.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace rg {

class Input {
public:
    static glm::vec2 PointerPosition();
    static bool PointerHeld();
    static bool BackKeyDown();  // went down in this frame

    // --- Fed by the window or the script, read by the engine -------------------------------
    struct Frame {
        glm::vec2 pointer{540, 960};
        bool held = false;
        bool wentDown = false;
        bool wentUp = false;
        bool back = false;
        std::vector<std::string> typed;  // text entered this frame (UTF-8)
        int backspaces = 0;
        float wheel = 0;  // mouse wheel steps this frame, positive away from the user
    };
    static Frame& Current();
    static void PointerDown(float x, float y);
    static void PointerMove(float x, float y);
    static void PointerUp();
    static void PressBack();
    static void TypeText(const std::string& utf8);
    static void Backspace();
    static void Wheel(float steps);
    // Clears the per-frame edges once the frame is done.
    static void EndFrame();
    static void Reset();
};

}  // namespace rg
