#include <CLI/CLI.hpp>

#include "Version.h"
#include "app/AppOptions.h"
#include "app/Headless.h"
#include "app/ScriptRunner.h"
#include "app/Windowed.h"

int main(int argc, char** argv) {
    AppOptions options;
    CLI::App app{"Rollguard: keep the ball on the board by dropping cubes in its way."};
    app.set_version_flag("--version", std::string("rollguard ") + ROLLGUARD_VERSION);
    app.add_flag("--headless", options.headless, "Run with no window, sound or GPU, driven by --script");
    app.add_option("--seed", options.seed, "Seed of the random generator (same seed and script, same game)");
    app.add_option("--lang", options.lang, "Language of the texts: ca, es or en (default: the system's)")
        ->check(CLI::IsMember({"ca", "es", "en"}));
    app.add_option("--mode", options.mode, "Scene mode of the first scene: menu or joc")
        ->check(CLI::IsMember({"menu", "joc"}));
    app.add_option("--settings", options.settingsFile, "Settings file (TOML)");
    app.add_option("--prefs", options.prefsFile, "Preferences file (JSON)");
    app.add_option("--script", options.scriptFile, "Script of driver commands, or - for standard input");
    app.add_option("--screenshot", options.screenshotFile, "Write the last frame as PNG, then exit");
    app.add_option("--fps", options.fps, "Cap the frame rate (default: vsync)")->check(CLI::NonNegativeNumber);
    app.footer(ScriptRunner::CommandHelp());
    CLI11_PARSE(app, argc, argv);
    return options.headless ? RunHeadless(options) : RunWindowed(options);
}
