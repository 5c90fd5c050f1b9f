#pragma once
// The engine's static facades: what game code reaches without being handed it. Each reads and
// writes the current engine context (its clock, input, log, generator, physics world, flags and
// device services, and the state the game keeps per run); the engine's own classes take their
// context instead. Three statics belong to classes the game also uses as objects, and are declared
// with them: Scene::Current (platform/core/Scene.h), AdsSdk::Instance and RewardedVideo::Instance
// (platform/ads/AdsSdk.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace rg {

// --- Time: the frame clock -------------------------------------------------------------------
// deltaTime is the frame's duration times the time scale (1 or 0); the time scale belongs to the
// run, so it survives scene loads.
class Time {
public:
    // The most of one frame the physics steps (40 steps of 1/120 s; the rest of a longer frame is
    // dropped): the game clock counts no more of a frame than this.
    static constexpr float kMaxSteppedSeconds = 1.0f / 3.0f;

    static float deltaTime();  // scaled duration of the current frame, seconds
    static float unscaledDeltaTime();
    static double time();                  // scaled seconds since the engine started
    static double realtimeSinceStartup();  // since the run's context was made
    static int64_t frameCount();           // frames begun so far; the first frame is 1

    static float timeScale();
    static void SetTimeScale(float scale);

    // Engine only: puts the clock where a recorded run had it, before the scene a replay starts with.
    static void Restore(double time, int64_t frames);
};

// --- Random: one seedable generator for the whole game ---------------------------------------
// A seed reproduces a whole game; a side stream, seeded with it, serves choices whose range
// depends on the machine (the music tracks it has so far), which must not move the game's own
// stream. Integer ranges exclude their top; float ranges include both ends.
class Random {
public:
    static void Seed(uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);  // min when the range is empty
    static float Range(float minInclusive, float maxInclusive);
    static float Value();                                      // [0, 1], both ends included
    static uint64_t Bits();                                    // 64 uniform random bits
    static int SideRange(int minInclusive, int maxExclusive);  // from the side stream
};

// --- Log: error, warning, information and debugging detail, with a replaceable sink ----------
enum class LogLevel { Error, Warning, Info, Debug };  // most severe first

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Error(std::string_view message);
    static void Warning(std::string_view message);
    static void Info(std::string_view message);
    static void Debug(std::string_view message);

    // Replaces the sink (WriteToStderr by default; null drops everything); returns the previous one.
    static Sink SetSink(Sink sink);
    static void SetMinimumLevel(LogLevel level);  // messages less severe than this are dropped
    static LogLevel MinimumLevel();
    static void WriteToStderr(LogLevel level, std::string_view message);  // "[level] message"
    static const char* LevelName(LogLevel level);
    // "error", "warning", "info" or "debug" (any case); nothing for another text.
    static std::optional<LogLevel> ParseLevel(std::string_view name);
};

// --- Input: what the game reads of the player's input this frame -----------------------------
// The pointer is in reference pixels of the 1080 x 1920 portrait screen, origin bottom-left; the
// back key is Escape on the desktop. Keys and controller buttons that move over the screen reach
// the game as navigation keys: Tab and Shift+Tab, the arrows or the d-pad, Return / Space / A,
// Start.
enum class NavKey : uint8_t { Next = 0, Previous, Up, Down, Left, Right, Press, Pause };
constexpr int kNavKeyCount = 8;
const char* NavKeyName(NavKey key);

// The frame's input and the key names, for the window, the driver and the engine's input step:
// platform/input/FrameInput.h.
struct FrameInput;
struct KeyPress;
enum class AdOutcome : uint8_t;

class Input {
public:
    static glm::vec2 PointerPosition();
    static bool BackKeyDown();        // went down in this frame
    static bool KeyDown(NavKey key);  // went down in this frame

    // The input of the frame that runs now; the engine's input steps may take parts of it.
    static FrameInput& Current();

    // --- Fed by the window or the script between frames ------------------------------------
    static void PointerDown(float x, float y);
    static void PointerMove(float x, float y);
    static void PointerUp();
    static void PressBack();
    static void LoseFocus();
    static void PressKey(NavKey key);
    static void Press(const KeyPress& press);  // the back key or a navigation key
    static void TypeText(const std::string& utf8);
    static void Backspace();
    static void Wheel(float steps);
    static void Click(uint64_t objectId);
    static void SetAdOutcome(AdOutcome outcome);
    // What gathered since the last call; the pointer's position and held state carry over.
    static FrameInput TakePending();
};

// --- Physics: queries of the world of the engine running now ---------------------------------
class Physics {
public:
    // True when any collider overlaps the axis-aligned box (triggers included). Asking with no
    // engine running is a programming error.
    static bool CheckBox(const glm::vec3& center, const glm::vec3& halfExtents);
};

// --- Application: quitting, the version, the device's language, the device services ---------
class PrefsStore;
class Vibrator;
class ShareSheet;
class MusicPlayer;
class SoundEffects;
class Http;
class AdsSdk;

// The run's device services; the runtime fills them in.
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

// --- State the layers above keep per run -----------------------------------------------------
namespace per_run {
// The address of kKey<T> names T's slot in every engine context.
template <class T>
inline constexpr char kKey = 0;
// The current context's slot named `key`.
std::shared_ptr<void>& CurrentSlot(const void* key);
template <class T>
T& Filled(std::shared_ptr<void>& slot) {
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}
}  // namespace per_run

// The current context's T, made (value-initialised) on first use: what a run keeps for itself and
// a fresh run starts without.
template <class T>
T& PerRun() {
    return per_run::Filled<T>(per_run::CurrentSlot(&per_run::kKey<T>));
}

}  // namespace rg
