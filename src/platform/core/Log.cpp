/*
 * Filters log messages by level, passes them to a sink, and converts between levels and their
 * names. Sink and minimum level are looked up in the current engine context on each call, so
 * making another context current redirects logging at once.
 */
#include "platform/Facades.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/core/EngineContext.h"

namespace rg {
namespace {

Log::Sink& CurrentSink() { return EngineContext::Current().log.sink; }
LogLevel& Minimum() { return EngineContext::Current().log.minimum; }

void Write(LogLevel level, std::string_view message) {
    if (static_cast<int>(level) > static_cast<int>(Minimum())) return;
    // An empty sink drops the message; calling an empty std::function would throw.
    if (CurrentSink()) CurrentSink()(level, message);
}

}  // namespace

void Log::WriteToStderr(LogLevel level, std::string_view message) {
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Debug(std::string_view message) { Write(LogLevel::Debug, message); }

Log::Sink Log::SetSink(Sink sink) {
    // The old sink is handed back so that the caller can restore it later.
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log::SetMinimumLevel(LogLevel level) { Minimum() = level; }
LogLevel Log::MinimumLevel() { return Minimum(); }

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error";
        case LogLevel::Warning: return "warning";
        case LogLevel::Info: return "info";
        case LogLevel::Debug: return "debug";
    }
    return "?";
}

std::optional<LogLevel> Log::ParseLevel(std::string_view name) {
    std::string lower;
    // std::tolower is undefined for negative values, hence the cast.
    for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The whole name must match: "WARNING" gives Warning, "warn" gives nullopt.
    for (const LogLevel level : {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Debug})
        if (lower == LevelName(level)) return level;
    return std::nullopt;
}

}  // namespace rg
