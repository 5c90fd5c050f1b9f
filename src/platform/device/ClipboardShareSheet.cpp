/*
 * Shares by putting the body on the SDL clipboard; title and subject are only recorded.
 */
#include "platform/device/Share.h"

#include <SDL.h>

#include <stdexcept>

namespace rg {

ClipboardShareSheet::~ClipboardShareSheet() {
    if (Device() == this) SetDevice(nullptr);
}

void ClipboardShareSheet::ShareText(const std::string& title, const std::string& subject, const std::string& body) {
    if (SDL_GetCurrentVideoDriver() == nullptr)
        throw std::runtime_error("clipboard unavailable: SDL video is not initialised");
    if (SDL_SetClipboardText(body.c_str()) != 0)
        throw std::runtime_error(std::string("clipboard unavailable: ") + SDL_GetError());
    // Reached only once the clipboard took the text, so failed requests are not listed.
    requests_.push_back({title, subject, body});
}

}  // namespace rg
