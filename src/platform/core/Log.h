#pragma once
// The engine's log: error, warning and information, with a replaceable sink.
#include <functional>
#include <string>
#include <string_view>

namespace rg {

enum class LogLevel { Error, Warning, Info };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Error(std::string_view message);
    static void Warning(std::string_view message);
    static void Info(std::string_view message);

    // Replaces the sink (stderr by default); returns the previous one.
    static Sink SetSink(Sink sink);
    static void SetMinimumLevel(LogLevel level);  // messages less severe than this are dropped
    static const char* LevelName(LogLevel level);
};

}  // namespace rg
