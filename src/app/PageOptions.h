#pragma once
// The web page's options (from its address: ?lang=ca|es|en, ?seed=N, ?watch=ID, ?daily=1) as
// web/page.js passes them to the game: "--lang X", "--seed N", "--watch ID" (a verified entry's game,
// played in the page once the verified board answers) and "--daily 1" (the day's game, started from
// the menu). A parser of its own: a general command-line library would
// be a twentieth of the page's compressed module.
#include <string>

struct AppOptions;

// False, with a message in `error`, for anything but those options with good values.
bool ReadPageOptions(int argc, const char* const* argv, AppOptions& options, std::string& error);
