#pragma once
// The web page around the game's canvas (web build): its size, its text input that brings up a
// phone's keyboard, its loading screen and its stored files. The page side lives in web/page.js;
// every call here is a no-op where that side is missing (a node run).
#include <string>

namespace rg::web {

// Gives the canvas as many pixels as it covers on the page times the device pixel ratio, so
// the picture fills it sharply through resizes and rotations.
void FollowPageSize();

// Where the game's visible input field is, as fractions of the canvas (origin top-left).
struct TextFieldView {
    bool visible = false;
    bool focused = false;  // the game gave it the focus: the page's input takes the keys
    float x = 0, y = 0, w = 0, h = 0;
    std::string text;
};
// Called after every frame: a field that gains the focus focuses the page's hidden input (and a
// touch on the field focuses it at once, which phones need to show their keyboard).
void ShowTextField(const TextFieldView& field);
// What was typed into the page's input since the last call (any script, IME compositions once
// they end, deletions) goes to rg::Input as backspaces and text.
void FeedTypedText();

// The first frame is on the screen: the loading screen goes.
void FirstFrameShown();
// The loading screen shows `message` instead of the progress bar.
void ShowFailure(const std::string& message);
// Writes the in-memory copy of the stored files (the prefs folder) to the browser's storage.
void PersistFiles();

}  // namespace rg::web
