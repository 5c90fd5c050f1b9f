/*
 * Runs a replay or a script without a window; on the script path the status is 2 when setup fails,
 * 1 when the run fails and 0 on success.
 */
#include "app/Headless.h"

#include <iostream>

#include "app/GameRuntime.h"
#include "app/ReplayPlayback.h"
#include "app/ScriptRunner.h"
#include "app/ScriptSource.h"

int RunHeadless(const AppOptions& options) {
    if (!options.replayFile.empty()) return RunHeadlessReplay(options);
    if (options.scriptFile.empty()) {
        std::cerr << "rollguard: --headless needs --script FILE (or - for standard input)\n";
        return 2;
    }
    std::string error;
    ScriptSource script;
    // Opened before the runtime is made, so an unusable script stops the run before a game is
    // built.
    if (!script.Open(options.scriptFile, error)) {
        std::cerr << "rollguard: " << error << "\n";
        return 2;
    }
    auto runtime = GameRuntime::Create(options, error);
    if (!runtime) {
        std::cerr << "rollguard: " << error << "\n";
        return 2;
    }
    ScriptRunner runner(*runtime, std::cout, std::cerr);
    return runner.Run(*script.Stream()) ? 0 : 1;
}
