#pragma once
// The web page's options (from its address: ?lang=ca|es|en, ?seed=N) as web/page.js passes them to
// the game: "--lang X" and "--seed N". A parser of its own: a general command-line library would
// be a twentieth of the page's compressed module.
#include <string>

struct AppOptions;

// False, with a message in `error`, for anything but those two options with good values.
bool ReadPageOptions(int argc, const char* const* argv, AppOptions& options, std::string& error);
