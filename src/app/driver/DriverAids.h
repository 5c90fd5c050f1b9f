#pragma once
// What the driver does to the scene between frames, shared by the script runner and the replay
// player: set an input field's text, and the test aids that place the ball or a pickup.
// Each returns false with a message in `error` when the scene has no such thing.
#include <string>

namespace DriverAids {

bool SetInputText(const std::string& field, const std::string& text, std::string& error);
bool PlaceBall(float x, float z, float vx, float vz, std::string& error);
bool PlacePickup(const std::string& kind, float x, float z, std::string& error);

}  // namespace DriverAids
