#pragma once
// Application and device facilities that game code reaches statically: quitting, the version,
// the device's language, the screen, and the device services (prefs, vibrator, share sheet,
// music player and sound effects, web requests, ads). All of it belongs to the current engine context; the runtime
// fills it in.
#include <functional>
#include <string>

namespace rg {

class PrefsStore;
class Vibrator;
class ShareSheet;
class MusicPlayer;
class SoundEffects;
class Http;
class AdsSdk;

struct Services {
    PrefsStore* prefs = nullptr;
    Vibrator* vibrator = nullptr;
    ShareSheet* share = nullptr;
    MusicPlayer* music = nullptr;
    SoundEffects* effects = nullptr;
    Http* http = nullptr;
    AdsSdk* ads = nullptr;
};

class Application {
public:
    static void Quit();
    static bool QuitRequested();
    // False where there is nothing to quit to (a web page): the game offers no exit.
    static bool CanQuit();
    static void SetCanQuit(bool canQuit);
    // True in a page: there is no Exit button, but the back key on the menu still asks to quit, and
    // quitting leaves the page (back in the browser's history).
    static bool QuitLeavesPage();
    static void SetQuitLeavesPage(bool leaves);
    // True where the program can play the last game again (the desktop window): the game-over
    // screen offers it, and a request waits for the program's main loop to take it.
    static bool CanWatchLastGame();
    static void SetCanWatchLastGame(bool can);
    static void RequestWatchLastGame();
    static bool TakeWatchLastGameRequest();
    static std::string Version();
    static bool IsEditor() { return false; }
    // Two-letter language code of the device ("ca", "es", "en", ...), or "" when unknown.
    static std::string SystemLanguage();
    static void SetSystemLanguage(const std::string& code);

    static Services& Get();

    // The window lost the focus (or the app went to the background): the game decides what to do.
    static void SetFocusLostHandler(std::function<void()> handler);
    static void NotifyFocusLost();
};

// The logical screen is always the 1080 x 1920 reference space; the window scales it.
class Screen {
public:
    static int width() { return 1080; }
    static int height() { return 1920; }
    static void SetResolution(int w, int h, bool fullScreen);
};

}  // namespace rg
