/*
 * Maps event kinds to effect names and delivers events to the feed found on the current scene's
 * controller object. Senders need no pointer to the feed, and an event sent in a scene without one
 * is dropped.
 */
#include "screen/EventFeed.h"

#include "game/Tags.h"
#include "platform/core/Scene.h"

const char* EffectName(GameEvent::Kind kind) {
    switch (kind) {
        case GameEvent::Kind::BallOnCube: return "ball-cube";
        case GameEvent::Kind::BallOnWall: return "ball-wall";
        case GameEvent::Kind::CubeCreated:
        case GameEvent::Kind::CubeLanded: return "";
        case GameEvent::Kind::CubePlaced: return "cube-placed";
        case GameEvent::Kind::CubeRefused: return "cube-refused";
        case GameEvent::Kind::CubeBroken: return "cube-broken";
        case GameEvent::Kind::PickupCollected: return "pickup";
        case GameEvent::Kind::BonusStarted: return "bonus-start";
        case GameEvent::Kind::BonusEnded: return "bonus-end";
        case GameEvent::Kind::BallLost: return "ball-lost";
        case GameEvent::Kind::GameOver: return "game-over";
        case GameEvent::Kind::NewRecord: return "new-record";
        case GameEvent::Kind::ButtonPressed: return "button";
    }
    // The switch has no default and returns for each listed kind, so this is reached just by a
    // value outside the enumeration.
    return "?";
}

void EventFeed::Send(const GameEvent& event) {
    if (EventFeed* feed = rg::FindComponentWithTag<EventFeed>(Tags::GameController)) feed->Emit(event);
}
