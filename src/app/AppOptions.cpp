/*
 * Turns the command line into an AppOptions with CLI11. Each option is bound to a field or a
 * local, and parsing fills them in. What depends on several values waits until parsing succeeds:
 * the pairing of --daily with --mode, the window size and the log level. An empty result tells the
 * caller to go on, and a number is the status to exit with.
 */
#include "app/AppOptions.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <ostream>

#include "Version.h"
#include "app/driver/ScriptRunner.h"
#include "app/replay/GameRecorder.h"

namespace {

constexpr const char* kLogVariable = "ROLLGUARD_LOG";

// The level named by ROLLGUARD_LOG, Info when unset; a name that is no level is said on `err`.
rg::LogLevel LevelFromEnvironment(std::ostream& err) {
    const char* value = std::getenv(kLogVariable);
    // A variable that is set but empty counts as unset, so it brings no complaint.
    if (!value || !*value) return rg::LogLevel::Info;
    if (const auto level = rg::Log::ParseLevel(value)) return *level;
    // A bad level is reported but does not stop the program, unlike a bad option.
    err << "rollguard: " << kLogVariable << "=" << value << " is not one of debug, info, warning, error; using info\n";
    return rg::LogLevel::Info;
}

}  // namespace

std::optional<int> ParseAppOptions(int argc, const char* const* argv, AppOptions& options, std::ostream& out,
                                   std::ostream& err) {
    CLI::App app{"Rollguard: keep the ball on the board by dropping cubes in its way."};
    // The build a replay names: a verifying service reads it here.
    app.set_version_flag("--version", GameRecorder::BuildIdentity());
    app.add_flag("--headless", options.headless, "Run with no window, sound or GPU, driven by --script");
    // The field is a std::optional, so leaving the option out stays distinct from --seed 0.
    app.add_option("--seed", options.seed, "Seed of the random generator (same seed and script, same game)");
    app.add_option("--lang", options.lang,
                   "Language of the texts: ca, es or en (default: from LANGUAGE, LC_ALL, LC_MESSAGES, LANG)")
        ->check(CLI::IsMember({"ca", "es", "en"}));
    app.add_option("--mode", options.mode, "Scene mode of the first scene: menu or joc")
        ->check(CLI::IsMember({"menu", "joc"}));
    app.add_flag("--daily", options.daily,
                 "Start the day's game of the verified board (the menu says why when the service offers none)");
    app.add_option("--settings", options.settingsFile, "Settings file (TOML)");
    app.add_option("--prefs", options.prefsFile, "Preferences file (JSON)");
    // The handle is kept so that --replay can exclude it: giving both is a usage error.
    CLI::Option* script =
        app.add_option("--script", options.scriptFile, "Script of driver commands, or - for standard input");
    app.add_option("--screenshot", options.screenshotFile, "Write the last frame as PNG, then exit");
    app.add_option("--replay", options.replayFile,
                   "Play a replay file in the window (Space pauses, 1 2 4 set the speed, Escape leaves; headless: "
                   "print one dump when it ends)")
        ->excludes(script);
    app.add_option("--replay-out", options.replayOutFile, "Keep the last game's replay in this file");
    app.add_option("--verify-seed", options.verifySeed,
                   "With --replay --headless: refuse a replay not played with this seed, a test aid or another build");
    // Zero passes the check and means the same as leaving the option out; a negative number is
    // refused.
    app.add_option("--fps", options.fps, "Cap the frame rate (default: vsync)")->check(CLI::NonNegativeNumber);
    // CLI11 holds a reference to this string and writes it during parse, so it must live until
    // then.
    std::string windowSize;
    app.add_option("--window-size", windowSize,
                   "Window size in screen points, WxH (default: the last size used, or fitted to the display)")
        ->check(
            [](const std::string& text) {
                // A CLI11 check accepts by returning an empty string; any other text is the error
                // message.
                return rg::ParseWindowSize(text) ? std::string{}
                                                 : "must be WIDTHxHEIGHT, each side from 90 to 16384 (e.g. 540x960)";
            },
            "WxH");
    app.add_flag("--fullscreen", options.fullscreen, "Start in full screen (F11 toggles it)");
    app.add_option("--local-service-error", options.localServiceError,
                   "Said by a launcher whose local leaderboard service did not start: busy (another instance "
                   "holds its board) or failed; the menu shows a notice")
        ->check(CLI::IsMember({"busy", "failed"}));
    // Two locals that end up as the single logLevel below. They exclude each other, so the order
    // in which they are tested there does not matter.
    bool verbose = false, quiet = false;
    CLI::Option* verboseFlag = app.add_flag("-v,--verbose", verbose, "Log everything, debugging detail included");
    app.add_flag("-q,--quiet", quiet, "Log errors only")->excludes(verboseFlag);
    app.footer(ScriptRunner::CommandHelp() + "\n\nEnvironment: " + kLogVariable +
               "=debug|info|warning|error sets the log level when neither --verbose nor --quiet is given.");
    try {
        // CLI11 also leaves parse by an exception for --help and --version, with Success as its
        // code.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Prints the help, version or error text to the matching stream. CLI11 has a different
        // code for each kind of error; all of them become kUsageExitStatus.
        const int status = app.exit(e, out, err);
        return status == static_cast<int>(CLI::ExitCodes::Success) ? 0 : kUsageExitStatus;
    }
    // Checked after parsing because it compares two options. The mode defaults to "menu", so
    // --daily alone passes, while --daily --mode joc returns kUsageExitStatus.
    if (options.daily && options.mode != "menu") {
        err << "rollguard: --daily starts the day's game from the menu: it goes with --mode menu only\n";
        return kUsageExitStatus;
    }
    // Text given on the command line has already passed this same function in the check above. For
    // example, 540x960 gives width 540 and height 960.
    if (const auto size = rg::ParseWindowSize(windowSize)) {
        options.width = size->w;
        options.height = size->h;
        options.windowSizeGiven = true;
    }
    // The environment is read only when neither flag is given, so -v or -q also silences the
    // complaint about a bad ROLLGUARD_LOG.
    options.logLevel = verbose ? rg::LogLevel::Debug : quiet ? rg::LogLevel::Error : LevelFromEnvironment(err);
    return std::nullopt;
}
