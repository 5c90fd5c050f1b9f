#pragma once
// The web page's options (from its address: ?lang=ca|es|en, ?seed=N, ?daily=1) as web/page.js passes
// them to the game: "--lang X", "--seed N" and "--daily 1". A parser of its own: a general command-line library would
// be a twentieth of the page's compressed module.
#include <string>

struct AppOptions;

// False, with a message in `error`, for anything but those options with good values.
bool ReadPageOptions(int argc, const char* const* argv, AppOptions& options, std::string& error);
