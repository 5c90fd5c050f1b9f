#include "platform/app/Locale.h"

#include <SDL.h>

namespace rg {

std::string DetectSystemLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    std::string code;
    if (locales && locales[0].language) code = locales[0].language;
    SDL_free(locales);
    return code;
}

}  // namespace rg
