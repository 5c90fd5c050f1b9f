#pragma once
// The game's events as the player perceives them (a hit, a cube placed or refused, a pickup, a
// bonus, a lost ball, a record, a button), told to whoever answers them: the sound effects and
// the motion on top of the board. Listeners only present: they never change the game's state
// or draw from its random streams, so a game plays the same with or without them.
#include <cstdint>

#include <glm/vec3.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace rg {
class GameObject;
}

struct GameEvent {
    enum class Kind : uint8_t {
        BallOnCube,       // object: the cube
        BallOnWall,       // position: the ball
        CubeCreated,      // object: any new cube (no sound)
        CubeLanded,       // object: a cube that locked on the board (no sound)
        CubePlaced,       // position: the player's cube
        CubeRefused,      // position: where the cube would have gone
        CubeBroken,       // position: the cube's
        PickupCollected,  // position and colour: the pickup's
        BonusStarted,
        BonusEnded,
        BallLost,  // position: where the ball left
        GameOver,
        NewRecord,  // the game time passed a record of the list
        ButtonPressed,
    };
    Kind kind = Kind::ButtonPressed;
    rg::GameObject* object = nullptr;
    glm::vec3 position{0.0f};
    rg::Color color = rg::Color::White();
};

// The effect's name of each kind: "ball-cube", "cube-placed", ... (the sounds' file names); empty
// for the kinds only the motion answers.
const char* EffectName(GameEvent::Kind kind);

// Lives on the controller's object; the scene wires its listeners.
class EventFeed : public rg::ComponentOf<EventFeed> {
public:
    rg::Event<const GameEvent&> listeners;

    void Emit(const GameEvent& event) { listeners.Invoke(event); }
    // To the current scene's feed; nothing without one.
    static void Send(const GameEvent& event);
    static void Send(GameEvent::Kind kind) { Send(GameEvent{kind}); }
};
