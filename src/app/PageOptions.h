#pragma once
// The web page's options (from its address: ?lang=ca|es|en, ?seed=N, ?watch=ID) as web/page.js
// passes them to the game: "--lang X", "--seed N" and "--watch ID" (a verified entry's game, played
// in the page once the verified board answers). A parser of its own: a general command-line library would
// be a twentieth of the page's compressed module.
#include <string>

struct AppOptions;

// False, with a message in `error`, for anything but those options with good values.
bool ReadPageOptions(int argc, const char* const* argv, AppOptions& options, std::string& error);
