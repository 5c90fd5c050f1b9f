#pragma once
// The engine's log: error, warning, information and debugging detail, with a replaceable sink.
// The sink and the level belong to the current engine context.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rg {

enum class LogLevel { Error, Warning, Info, Debug };  // most severe first

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Error(std::string_view message);
    static void Warning(std::string_view message);
    static void Info(std::string_view message);
    static void Debug(std::string_view message);

    // Replaces the sink (WriteToStderr by default; null drops everything); returns the previous one.
    static Sink SetSink(Sink sink);
    static void SetMinimumLevel(LogLevel level);  // messages less severe than this are dropped
    static LogLevel MinimumLevel();
    static void WriteToStderr(LogLevel level, std::string_view message);  // "[level] message"
    static const char* LevelName(LogLevel level);
    // "error", "warning", "info" or "debug" (any case); nothing for another text.
    static std::optional<LogLevel> ParseLevel(std::string_view name);
};

}  // namespace rg
