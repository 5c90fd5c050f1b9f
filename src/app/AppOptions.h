#pragma once
// The program's command line, shared by the windowed game and the headless driver.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/Facades.h"
#include "platform/window/WindowSize.h"

struct AppOptions {
    bool headless = false;
    bool headlessVibrator = true;  // the phone that --headless simulates has a vibrator
    std::optional<uint64_t> seed;
    std::string lang;           // "" = the device's language
    std::string mode = "menu";  // menu | joc
    std::string settingsFile;   // "" = the default settings path
    std::string prefsFile;      // "" = the default prefs path
    std::string scriptFile;     // "" = none; "-" = standard input
    std::string screenshotFile;
    std::string replayFile;              // "" = none: play this replay instead of a script
    std::string replayOutFile;           // "" = the default: where the last game is kept
    std::optional<uint64_t> verifySeed;  // with replayFile: refuse a replay not played with this seed
    bool canQuit = true;                 // false in a web page: no Exit button
    bool quitLeavesPage = false;         // a web page: the quit question leaves the page
    bool canWatchLastGame = false;       // the desktop window: the game-over screen offers a replay
    bool verifiedBoard = true;           // take part in the verified board when the service offers it
    bool daily = false;                  // start the day's game from the menu once its ticket is in hand
    std::string watchEntry;              // "" = none: a verified entry's game to watch once the board is offered
    int fps = 0;                         // 0 = vsync
    int width = 540, height = 960;
    bool windowSizeGiven = false;  // --window-size: width and height as given, nothing fitted or remembered
    bool fullscreen = false;
    std::string localServiceError;  // "" | "busy" | "failed": the launcher's local service did not start
    rg::LogLevel logLevel = rg::LogLevel::Info;
    // The caller opens the audio device itself (after the first frame is shown, so start-up does
    // not wait for the music).
    bool deferAudioDevice = false;
};

// Exit status of a command line that cannot be used.
inline constexpr int kUsageExitStatus = 2;

// Reads the command line (and ROLLGUARD_LOG, the log level when neither --verbose nor --quiet is
// given) into `options`. Returns an exit status when the program must stop now: 0 after --help
// or --version (written to `out`), kUsageExitStatus for a usage error (explained on `err`).
std::optional<int> ParseAppOptions(int argc, const char* const* argv, AppOptions& options, std::ostream& out,
                                   std::ostream& err);
