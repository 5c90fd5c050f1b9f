/*
 * Runs one script, or one replay, without a window and turns the outcome into an exit status. A
 * replay file takes precedence over a script. For a script, 2 means it never started, 1 that a
 * line failed, 0 that none did.
 */
#include "app/driver/Headless.h"

#include <iostream>

#include "app/driver/ScriptRunner.h"
#include "app/driver/ScriptSource.h"
#include "app/replay/ReplayPlayback.h"
#include "app/runtime/GameRuntime.h"

int RunHeadless(const AppOptions& options) {
    if (!options.replayFile.empty()) return RunHeadlessReplay(options);
    if (options.scriptFile.empty()) {
        std::cerr << "rollguard: --headless needs --script FILE (or - for standard input)\n";
        return 2;
    }
    std::string error;
    ScriptSource script;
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
