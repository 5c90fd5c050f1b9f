#pragma once
// Runs a script of driver commands against a game runtime, one command per line. The commands
// are one table (ScriptRunner::Commands): name, argument count, usage text and handler; the
// command line's help and every usage error print from it.
// Errors go to the error stream with their line number; the run goes on.
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

class GameRuntime;

class ScriptRunner {
public:
    // Called after every frame the script runs (the windowed game draws there).
    using AfterFrame = std::function<void()>;

    // A command's words after its name; `rest` is the line after the first `restAfter` arguments
    // (the text of `type`), empty for other commands.
    struct Call {
        std::vector<std::string> args;
        std::string rest;
        int line = 0;
    };
    struct Command {
        const char* name;
        int minArgs, maxArgs;  // maxArgs -1: the last argument is the rest of the line
        const char* usage;     // the arguments, as in "dt SECONDS"
        const char* help;      // one line
        bool (ScriptRunner::*run)(const Call&);
    };
    static std::span<const Command> Commands();
    // Every command's usage and help, one per line, for the command line's help.
    static std::string CommandHelp();

    ScriptRunner(GameRuntime& runtime, std::ostream& out, std::ostream& err, AfterFrame afterFrame = {});
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs every line; returns false when any command failed.
    bool Run(std::istream& script);
    bool RunLine(const std::string& line, int lineNumber);
    bool Failed() const { return failed_; }
    float FrameTime() const { return dt_; }

private:
    static const Command kCommands[];

    void Frame();
    bool Fail(int line, const std::string& message);
    bool UsageError(const Command& command, int line);

    bool FrameTimeCommand(const Call& c);
    bool FramesCommand(const Call& c);
    bool SecondsCommand(const Call& c);
    bool DownCommand(const Call& c);
    bool MoveCommand(const Call& c);
    bool UpCommand(const Call& c);
    bool WheelCommand(const Call& c);
    bool TapCellCommand(const Call& c);
    bool BackCommand(const Call& c);
    bool FocusLostCommand(const Call& c);
    bool KeyCommand(const Call& c);
    bool ButtonCommand(const Call& c);
    bool ClickCommand(const Call& c);
    bool TypeCommand(const Call& c);
    bool TextCommand(const Call& c);
    bool NetWaitCommand(const Call& c);
    bool BallCommand(const Call& c);
    bool PickupCommand(const Call& c);
    bool AdFinishCommand(const Call& c);
    bool AdCloseCommand(const Call& c);
    bool DumpCommand(const Call& c);

    bool EndVideo(bool finish, const Call& c);

    GameRuntime& runtime_;
    std::ostream& out_;
    std::ostream& err_;
    AfterFrame afterFrame_;
    float dt_ = 1.0f / 60.0f;
    bool failed_ = false;
    const Command* current_ = nullptr;  // the command being run, for its usage text
};
