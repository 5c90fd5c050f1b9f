#pragma once
// The service's log on standard error: one line per event, "2027-01-02T03:04:05Z info text", for
// requests and everything else alike. Under systemd, when standard error is the journal
// (JOURNAL_STREAM names it), each line starts with its priority, "<6>", which journald reads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace lbserver {

enum class LogLevel { Error = 3, Warning = 4, Info = 6 };

// The whole line as written, newline included; `journal` adds the priority prefix.
std::string FormatLogLine(LogLevel level, std::string_view text, std::time_t wall, bool journal);

// Writes one line in one write, so lines of several threads never mix.
void WriteLog(LogLevel level, std::string_view text);

// `what` followed by the text of errno as it is now: "cannot open x: Permission denied".
std::string SystemError(std::string_view what);

// A message that may repeat fast (every add failing on a full disk) logged at most once per
// interval: the first at once, the next after the interval with the count of those held back.
class ThrottledLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Sink = std::function<void(LogLevel, std::string_view)>;

    explicit ThrottledLog(std::chrono::milliseconds interval = std::chrono::seconds(1),
                          Clock now = std::chrono::steady_clock::now, Sink sink = WriteLog);
    void Report(LogLevel level, std::string_view text);

private:
    const std::chrono::milliseconds interval_;
    const Clock now_;
    const Sink sink_;
    std::mutex mutex_;
    bool logged_ = false;
    std::chrono::steady_clock::time_point lastLogged_;
    std::uint64_t heldBack_ = 0;
};

}  // namespace lbserver
