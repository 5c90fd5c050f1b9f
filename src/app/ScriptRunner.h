#pragma once
// Runs a script of driver commands against a game runtime, one command per line:
// dt, frames, seconds, down, move, up, tap-cell, back, click, type, net-wait, ball, pickup, dump,
// and ad-finish / ad-close (the rewarded video showing plays to its end now, raising its reward
// and completion events, or is closed early with no event; either in one frame).
// Errors go to the error stream with their line number; the run goes on.
#include <functional>
#include <iosfwd>
#include <string>

class GameRuntime;

class ScriptRunner {
public:
    // Called after every frame the script runs (the windowed game draws there).
    using AfterFrame = std::function<void()>;

    ScriptRunner(GameRuntime& runtime, std::ostream& out, std::ostream& err, AfterFrame afterFrame = {});
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs every line; returns false when any command failed.
    bool Run(std::istream& script);
    bool RunLine(const std::string& line, int lineNumber);
    bool Failed() const { return failed_; }
    float FrameTime() const { return dt_; }

private:
    void Frame();
    bool Fail(int line, const std::string& message);
    bool Click(const std::string& name, int line);
    bool Type(const std::string& name, const std::string& text, int line);
    bool TapCell(int c, int r, int line);
    bool Ball(float x, float z, float vx, float vz, int line);
    bool Pickup(const std::string& kind, float x, float z, int line);
    bool NetWait(double seconds, int line);

    GameRuntime& runtime_;
    std::ostream& out_;
    std::ostream& err_;
    AfterFrame afterFrame_;
    float dt_ = 1.0f / 60.0f;
    bool failed_ = false;
    std::function<void()> pendingInput_;  // runs in the next frame's input step
    int pollHandle_ = 0;
};
