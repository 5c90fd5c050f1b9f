#pragma once
// What a game has on offer from the settings (the rewarded video and its ads identifiers, the
// pickups' symbols) travels in its replay, so the game is played again as it was offered, whatever
// the settings of the machine that plays it. The leaderboard's addresses and codes never do.
#include <string>

#include "app/runtime/Settings.h"

// The offered part of `settings` as JSON text.
std::string OfferedSettings(const Settings& settings);
// `settings` with the offered part replaced by the recorded one; false (nothing changed) when
// `json` is not what OfferedSettings writes.
bool ApplyOfferedSettings(const std::string& json, Settings& settings);
