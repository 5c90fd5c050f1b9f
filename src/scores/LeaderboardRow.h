#pragma once
// One leaderboard row, as the client parses it and the service writes it.
#include "scores/LeaderboardProtocol.h"

using LeaderboardRow = lbproto::Score;
