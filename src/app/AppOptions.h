#pragma once
// The program's command line, shared by the windowed game and the headless driver.
#include <cstdint>
#include <optional>
#include <string>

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
    int fps = 0;  // 0 = vsync
    int width = 540, height = 960;
};
