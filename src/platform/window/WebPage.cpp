#ifdef __EMSCRIPTEN__
#include "platform/window/WebPage.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include <string>

#include "platform/Facades.h"

// clang-format off
EM_JS(void, rg_page_show_field, (int visible, int focused, float x, float y, float w, float h, const char* text), {
    if (Module.rollguardPage) Module.rollguardPage.showField(!!visible, !!focused, x, y, w, h, UTF8ToString(text));
});
// Takes the page's edit: the backspaces go to `backspaces`, the typed text waits for the copy.
EM_JS(int, rg_page_take_edit, (int* backspaces), {
    HEAP32[backspaces >> 2] = 0;
    Module.rollguardTyped = "";
    const edit = Module.rollguardPage ? Module.rollguardPage.takeEdit() : null;
    if (!edit) return 0;
    HEAP32[backspaces >> 2] = edit.back;
    Module.rollguardTyped = edit.text;
    return lengthBytesUTF8(edit.text);
});
// `size` counts the terminating zero that stringToUTF8 writes; without room for it the text would
// be cut short.
EM_JS(void, rg_page_copy_typed, (char* buffer, int size), {
    stringToUTF8(Module.rollguardTyped, buffer, size);
});
EM_JS(void, rg_page_first_frame, (), {
    if (Module.rollguardPage) Module.rollguardPage.firstFrame();
});
// With no page object the message still reaches the console.
EM_JS(void, rg_page_fail, (const char* message), {
    const text = UTF8ToString(message);
    if (Module.rollguardPage) Module.rollguardPage.fail(text);
    else console.error(text);
});
EM_JS(void, rg_page_persist, (), {
    if (Module.rollguardPage) Module.rollguardPage.persist();
});
// clang-format on

namespace rg::web {

void FollowPageSize() {
    // SDL's window is as large as the canvas is on the page; SDL gives the canvas that size
    // times the device pixel ratio, and the drawable size follows.
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    // The window is found through the current GL context, so nothing is resized until one is
    // current.
    if (!window) return;
    const int w = std::max(1, static_cast<int>(std::lround(cssW))),
              h = std::max(1, static_cast<int>(std::lround(cssH)));
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    if (ww != w || wh != h) SDL_SetWindowSize(window, w, h);
}

void ShowTextField(const TextFieldView& f) {
    rg_page_show_field(f.visible, f.focused, f.x, f.y, f.w, f.h, f.text.c_str());
}

void FeedTypedText() {
    int backspaces = 0;
    const int bytes = rg_page_take_edit(&backspaces);
    // Deletions go first, because the new text replaces what they erase.
    for (int i = 0; i < backspaces; ++i) Input::Backspace();
    if (bytes <= 0) return;
    // One byte more for the terminator, cut off again below: a two-byte "é" needs a buffer of 3
    // and ends as a string of 2.
    std::string typed(static_cast<size_t>(bytes) + 1, '\0');
    rg_page_copy_typed(typed.data(), bytes + 1);
    typed.resize(static_cast<size_t>(bytes));
    Input::TypeText(typed);
}

void FirstFrameShown() { rg_page_first_frame(); }
void ShowFailure(const std::string& message) { rg_page_fail(message.c_str()); }
void PersistFiles() { rg_page_persist(); }

}  // namespace rg::web
#endif
