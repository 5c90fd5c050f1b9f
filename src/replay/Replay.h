#pragma once
// A recorded game: what the engine needs to play it again from the scene load that started it.
// The header holds the state that outlives a scene load (seed, clock, scene mode, prefs); every
// frame holds its unscaled duration and the input that reached the engine's input step.
#include <cstdint>
#include <string>
#include <vector>

namespace rg::replay {

// One input event that is not part of the pointer and key state.
struct Event {
    enum class Kind : uint8_t {
        Typed = 1,        // text: UTF-8 entered this frame
        Backspaces = 2,   // number: backspace presses
        Wheel = 3,        // values[0]: wheel steps, positive away from the user
        Click = 4,        // number: the clicked object's place among the objects made since the scene load
        SetText = 5,      // name: input field, text: its new text (the driver's `type`)
        AdFinish = 6,     // the rewarded video showing plays to its end
        AdClose = 7,      // the rewarded video showing is closed early
        PlaceBall = 8,    // test aid: values = x, z, vx, vz
        PlacePickup = 9,  // test aid: name: bonus kind, values[0..1] = x, z
        NavKey = 10,      // number: a navigation key's code (rg::NavKey)
        FocusLost = 11    // the window or the page lost the focus
    };
    Kind kind = Kind::Typed;
    std::string name;
    std::string text;
    uint64_t number = 0;
    std::vector<float> values;

    bool operator==(const Event&) const = default;
    // Test aids change the game from outside; a game that used one cannot stand on a board.
    bool IsTestAid() const { return kind == Kind::PlaceBall || kind == Kind::PlacePickup; }
};

struct Frame {
    float dt = 0;  // unscaled seconds
    // The pointer in reference pixels of the 1080 x 1920 portrait screen, origin bottom-left.
    float pointerX = 540, pointerY = 960;
    bool held = false;
    bool wentDown = false;
    bool wentUp = false;
    bool back = false;
    std::vector<Event> events;

    bool operator==(const Frame&) const = default;
};

struct Header {
    std::string build;      // identity of the build that recorded the game
    uint8_t sceneMode = 1;  // the scene mode the game's scene was built in (1 = a game)
    uint64_t seed = 0;      // the random generator is seeded with this at the scene load
    double clock = 0;       // scaled seconds since the engine started, at the scene load
    int64_t frame = 0;      // frames begun before the scene load
    float timeScale = 1;
    std::string prefs;  // the prefs store at the scene load, as JSON text
    // What the game had on offer from its settings (the rewarded video, the pickups' symbols), as
    // JSON text; empty in files of the first format, which did not keep it.
    std::string settings;

    bool operator==(const Header&) const = default;
};

struct Replay {
    Header header;
    std::vector<Frame> frames;

    bool operator==(const Replay&) const = default;
    double TotalSeconds() const;  // the sum of the frame times
    bool UsesTestAids() const;
};

}  // namespace rg::replay
