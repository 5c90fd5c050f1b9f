/*
 * Builds stamped log lines, writes them to standard error and holds back messages that repeat too
 * fast. WriteLog takes the wall time, has FormatLogLine assemble the line and hands it over in a
 * single write call. ThrottledLog sits in front of a sink, WriteLog by default, and decides under
 * its mutex what goes through.
 */
#include "ServiceLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace lbserver {

namespace {

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error";
        case LogLevel::Warning: return "warning";
        case LogLevel::Info: return "info";
    }
    return "info";
}

// Whether standard error is the stream systemd connected to the journal ("DEVICE:INODE").
bool StderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat info {};
    // Child processes inherit the variable even when their standard error is redirected, so only a
    // matching device and inode prove the stream is still the journal's.
    return ::fstat(STDERR_FILENO, &info) == 0 && static_cast<unsigned long long>(info.st_dev) == device &&
           static_cast<unsigned long long>(info.st_ino) == inode;
}

// The stamp, formatted once a second per thread (the C library's conversion takes a lock).
const std::string& WallStamp(std::time_t wall) {
    thread_local std::time_t shownSecond = -1;
    thread_local std::string shown = "-";
    if (wall == shownSecond) return shown;
    char stamp[32];
    std::tm tm{};
    if (gmtime_r(&wall, &tm) && std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm) > 0) shown = stamp;
    shownSecond = wall;
    return shown;
}

}  // namespace

std::string FormatLogLine(LogLevel level, std::string_view text, std::time_t wall, bool journal) {
    std::string line;
    // Room for 3 bytes of priority, 20 of stamp, 7 of level, 2 spaces and the newline: 33 at most
    // with a four-digit year.
    line.reserve(text.size() + 40);
    if (journal) line += "<" + std::to_string(static_cast<int>(level)) + ">";
    line += WallStamp(wall);
    line += ' ';
    line += LevelName(level);
    line += ' ';
    line += text;
    line += '\n';
    return line;
}

void WriteLog(LogLevel level, std::string_view text) {
    static const bool journal = StderrIsJournal();
    const std::string line = FormatLogLine(level, text, std::time(nullptr), journal);
    // One write per line, never split or interleaved with another thread's, and no lock of ours.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

std::string SystemError(std::string_view what) {
    // Saved first, because building the string may change errno.
    const int error = errno;
    return std::string(what) + ": " + std::strerror(error);
}

ThrottledLog::ThrottledLog(std::chrono::milliseconds interval, Clock now, Sink sink)
    : interval_(interval), now_(std::move(now)), sink_(std::move(sink)) {}

void ThrottledLog::Report(LogLevel level, std::string_view text) {
    std::string line;
    {
        std::lock_guard lock(mutex_);
        const auto at = now_();
        // With a one-second interval, reports at 0, 0.3, 0.9 and 1.2 s log the first, count two,
        // and log the fourth with "(and 2 more ...)". No timer flushes the count; it waits for the
        // next report.
        if (logged_ && at - lastLogged_ < interval_) {
            ++heldBack_;
            return;
        }
        line = std::string(text);
        if (heldBack_ > 0) line += " (and " + std::to_string(heldBack_) + " more like it since the last one logged)";
        logged_ = true;
        lastLogged_ = at;
        heldBack_ = 0;
    }
    // Runs after the lock is released, so a slow sink does not block threads that only count.
    sink_(level, line);
}

}  // namespace lbserver
