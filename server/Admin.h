#pragma once
// `rollguard-leaderboard admin ...`: the operator's commands, safe while the service runs.

namespace lbserver {

// argv[0] is the program, argv[1] is "admin". The exit status.
int RunAdmin(int argc, char** argv);

}  // namespace lbserver
