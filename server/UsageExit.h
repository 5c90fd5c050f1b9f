#pragma once
// The exit status of a command line CLI11 could not use: 2, as for the game and most Unix tools
// (CLI11's own codes, 105-109, say which check failed, which the message says already); 0 after
// --help or --version.
#include <CLI/CLI.hpp>

namespace lbserver {

inline constexpr int kUsageExitStatus = 2;

inline int ExitAfterParseError(const CLI::App& app, const CLI::ParseError& error) {
    return app.exit(error) == static_cast<int>(CLI::ExitCodes::Success) ? 0 : kUsageExitStatus;
}

}  // namespace lbserver
