/*
 * Drives the game from a text script, one command per line. Run reads the lines; RunLine splits
 * each one, finds its command in a table, checks the argument count and calls the handler through
 * a member pointer. Some handlers queue input for the next frame, some change the scene at once,
 * and some step the game through Frame. They share the frame time, the current command and a
 * failure flag that stays set, so a bad line is reported and the script goes on.
 */
#include "app/driver/ScriptRunner.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/driver/DriverAids.h"
#include "app/dump/Dump.h"
#include "app/replay/GameRecorder.h"
#include "app/runtime/GameRuntime.h"
#include "field/Bonuses.h"
#include "field/GestionarCubs.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/http/Http.h"
#include "platform/input/FrameInput.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"
#include "scene/SceneIndex.h"

namespace {

// Runs of spaces and tabs count as one separator, and a blank line gives an empty list.
std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole word must be a finite number. stof alone would accept the start of "1.5x" and also
// "inf" or "nan"; it throws on text with no number and on overflow, which the catch turns into
// false.
bool ToFloat(const std::string& s, float& out) {
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// As ToFloat, for whole numbers: "12" passes, while "1.5" fails because stoll stops at the point
// with one of three characters used.
bool ToInt(const std::string& s, long long& out) {
    try {
        size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

// The rest of the line after the first `words` words.
std::string RestAfter(const std::string& line, int words) {
    // Each turn skips the blanks before a word and then the word, leaving i just past it. For
    // "type name  two words" and 2 words, i stops after "name"; one space is dropped and the
    // result is " two words", so extra spaces survive as text.
    size_t i = 0;
    for (int w = 0; w < words; ++w) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    }
    if (i < line.size()) ++i;  // the single separating space
    return line.substr(std::min(i, line.size()));
}

}  // namespace

// clang-format off
const ScriptRunner::Command ScriptRunner::kCommands[] = {
    {"dt",       1, 1, "dt SECONDS",        "frame time of the following frames (default 1/60), used exactly", &ScriptRunner::FrameTimeCommand},
    {"frames",   1, 1, "frames N",          "run N frames",                                                    &ScriptRunner::FramesCommand},
    {"seconds",  1, 1, "seconds S",         "run as many frames as make S seconds",                            &ScriptRunner::SecondsCommand},
    {"down",     2, 2, "down X Y",          "pointer down at (X, Y), reference pixels, origin bottom-left",    &ScriptRunner::DownCommand},
    {"move",     2, 2, "move X Y",          "pointer moves to (X, Y)",                                         &ScriptRunner::MoveCommand},
    {"up",       0, 0, "up",                "pointer up",                                                      &ScriptRunner::UpCommand},
    {"wheel",    3, 3, "wheel X Y DY",      "pointer at (X, Y), DY mouse-wheel steps (positive away from the user) in the next frame", &ScriptRunner::WheelCommand},
    {"tap-cell", 2, 2, "tap-cell C R",      "press and release over board cell (C, R), 0..9, one frame each",  &ScriptRunner::TapCellCommand},
    {"back",     0, 0, "back",              "the back key goes down in the next frame",                        &ScriptRunner::BackCommand},
    {"key",      1, 1, "key NAME",          "key NAME goes down in the next frame: Tab Return Space Escape Up Down Left Right (while a field takes typing, Space types a space and the arrows stay in the field, as in the window)", &ScriptRunner::KeyCommand},
    {"button",   1, 1, "button NAME",       "controller button NAME goes down in the next frame: a b start dpup dpdown dpleft dpright", &ScriptRunner::ButtonCommand},
    {"click",    1, 1, "click NAME",        "click the control in the field NAME and run one frame",           &ScriptRunner::ClickCommand},
    {"type",     1, -1, "type NAME TEXT",   "set the text of the input field NAME (TEXT: the rest of the line)", &ScriptRunner::TypeCommand},
    {"text",     0, -1, "text TEXT",        "TEXT (the rest of the line) is typed at the keyboard in the next frame, into the field that takes typing", &ScriptRunner::TextCommand},
    {"net-wait", 0, 1, "net-wait [SECONDS]", "wait in real time (default 5 s) until no web request is in flight", &ScriptRunner::NetWaitCommand},
    {"ball",     4, 4, "ball X Z VX VZ",    "put the first ball at (X, Z) with velocity (VX, VZ)",             &ScriptRunner::BallCommand},
    {"pickup",   3, 3, "pickup KIND X Z",   "drop a bonus pickup of KIND at (X, Z)",                           &ScriptRunner::PickupCommand},
    {"ad-finish", 0, 0, "ad-finish",        "the rewarded video showing plays to its end, in one frame",       &ScriptRunner::AdFinishCommand},
    {"ad-close", 0, 0, "ad-close",          "the rewarded video showing is closed early, in one frame",        &ScriptRunner::AdCloseCommand},
    {"focus-lost", 0, 0, "focus-lost",      "the window loses the focus before the next frame (a game in play pauses)", &ScriptRunner::FocusLostCommand},
    {"dump",     0, 0, "dump",              "print the state as one JSON line",                                &ScriptRunner::DumpCommand},
};
// clang-format on

namespace {

// The match is exact and case-sensitive; null means the word is no command.
const ScriptRunner::Command* FindCommand(const std::string& name) {
    for (const ScriptRunner::Command& c : ScriptRunner::Commands())
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

std::span<const ScriptRunner::Command> ScriptRunner::Commands() { return kCommands; }

std::string ScriptRunner::CommandHelp() {
    // The first pass finds the longest usage text so that the help texts line up. That is
    // "net-wait [SECONDS]" with 18 characters, so "dt SECONDS", with 10, is followed by 18 + 2 -
    // 10 = 10 spaces.
    size_t width = 0;
    for (const Command& c : Commands()) width = std::max(width, std::string_view(c.usage).size());
    std::string out = "Script commands (one per line; # starts a comment):\n";
    for (const Command& c : Commands()) {
        const std::string usage = c.usage;
        out += "  " + usage + std::string(width + 2 - usage.size(), ' ') + c.help + "\n";
    }
    return out;
}

ScriptRunner::ScriptRunner(GameRuntime& runtime, std::ostream& out, std::ostream& err, AfterFrame afterFrame)
    : runtime_(runtime), out_(out), err_(err), afterFrame_(std::move(afterFrame)) {}

// Returns false in every case, so a handler can report and leave with a single return statement.
bool ScriptRunner::Fail(int line, const std::string& message) {
    err_ << "script line " << line << ": " << message << "\n";
    failed_ = true;
    return false;
}

bool ScriptRunner::UsageError(const Command& command, int line) {
    return Fail(line, std::string("usage: ") + command.usage);
}

// Every frame a command runs goes through here. Once the game has asked to quit this does nothing,
// so a long "frames" loop runs out without touching the runtime or calling afterFrame_, which may
// be empty.
void ScriptRunner::Frame() {
    if (runtime_.QuitRequested()) return;
    runtime_.Frame(dt_);
    if (afterFrame_) afterFrame_();
}

bool ScriptRunner::Run(std::istream& script) {
    std::string line;
    for (int n = 1; std::getline(script, line); ++n) {
        // A quit ends the script before its next line and does not count as a failure.
        if (runtime_.QuitRequested()) break;
        // The result is ignored on purpose: Fail has already set failed_, and the lines after a
        // bad one still run.
        RunLine(line, n);
    }
    return !failed_;
}

bool ScriptRunner::RunLine(const std::string& rawLine, int n) {
    std::string line = rawLine;
    // A script with Windows line ends leaves a carriage return here. Split would drop it as a
    // blank, but it would stay in the text taken by RestAfter.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> w = Split(line);
    // A comment is recognised only at the first word. In "frames 3 # note" the last two words
    // count as arguments, so the line fails with a usage error.
    if (w.empty() || w[0][0] == '#') return true;
    const Command* command = FindCommand(w[0]);
    if (!command) return Fail(n, "unknown command '" + w[0] + "'");
    Call call;
    call.line = n;
    call.args.assign(w.begin() + 1, w.end());
    const int count = static_cast<int>(call.args.size());
    // A negative maxArgs marks a command that takes free text. The count to skip is the command
    // word plus its fixed arguments: 2 words for "type", 1 for "text".
    if (command->maxArgs < 0) {
        if (count < command->minArgs) return UsageError(*command, n);
        call.rest = RestAfter(line, command->minArgs + 1);
    } else if (count < command->minArgs || count > command->maxArgs) {
        return UsageError(*command, n);
    }
    // Set before the call, because the handlers read current_ for their usage errors and EndVideo
    // takes the command's name from it.
    current_ = command;
    return (this->*command->run)(call);
}

// --- Time ------------------------------------------------------------------------------------

bool ScriptRunner::FrameTimeCommand(const Call& c) {
    float seconds = 0;
    // Zero is accepted, for frames in which no time passes; "seconds" then refuses to run, since
    // it divides by this value.
    if (!ToFloat(c.args[0], seconds) || seconds < 0) return UsageError(*current_, c.line);
    dt_ = seconds;
    return true;
}

bool ScriptRunner::FramesCommand(const Call& c) {
    long long count = 0;
    if (!ToInt(c.args[0], count) || count < 0) return UsageError(*current_, c.line);
    for (long long k = 0; k < count; ++k) Frame();
    return true;
}

bool ScriptRunner::SecondsCommand(const Call& c) {
    float seconds = 0;
    if (!ToFloat(c.args[0], seconds) || seconds < 0) return UsageError(*current_, c.line);
    if (dt_ <= 0) return Fail(c.line, "seconds needs a frame time above 0");
    // Rounds to the nearest whole frame: 1 s at 1/60 s a frame gives 60 frames, while 0.1 s at
    // 0.25 s a frame is 0.4 and runs none.
    const long long count = std::llround(seconds / dt_);
    for (long long k = 0; k < count; ++k) Frame();
    return true;
}

// --- Pointer, keys and controls ----------------------------------------------------------------

bool ScriptRunner::DownCommand(const Call& c) {
    float x = 0, y = 0;
    if (!ToFloat(c.args[0], x) || !ToFloat(c.args[1], y)) return UsageError(*current_, c.line);
    rg::Input::PointerDown(x, y);
    return true;
}

bool ScriptRunner::MoveCommand(const Call& c) {
    float x = 0, y = 0;
    if (!ToFloat(c.args[0], x) || !ToFloat(c.args[1], y)) return UsageError(*current_, c.line);
    rg::Input::PointerMove(x, y);
    return true;
}

bool ScriptRunner::UpCommand(const Call&) {
    rg::Input::PointerUp();
    return true;
}

bool ScriptRunner::WheelCommand(const Call& c) {
    float x = 0, y = 0, steps = 0;
    if (!ToFloat(c.args[0], x) || !ToFloat(c.args[1], y) || !ToFloat(c.args[2], steps))
        return UsageError(*current_, c.line);
    // The pointer goes to its place before the wheel steps are added, so both are there for the
    // next frame.
    rg::Input::PointerMove(x, y);
    rg::Input::Wheel(steps);
    return true;
}

bool ScriptRunner::BackCommand(const Call&) {
    rg::Input::PressBack();
    return true;
}

bool ScriptRunner::FocusLostCommand(const Call&) {
    rg::Input::LoseFocus();
    return true;
}

bool ScriptRunner::KeyCommand(const Call& c) {
    rg::KeyPress press;
    if (!rg::KeyByName(c.args[0], press))
        return Fail(c.line, "key: unknown key '" + c.args[0] + "' (known: " + rg::KeyNames() + ")");
    // As the window: while a field takes typing, Space is text and the arrows are the field's.
    if (runtime_.Engine().Layout().inputFocused && !press.back) {
        if (c.args[0] == "Space") {
            rg::Input::TypeText(" ");
            return true;
        }
        // Only these keys still act as navigation while the field has the typing.
        const bool leavesTheField = press.key == rg::NavKey::Next || press.key == rg::NavKey::Previous ||
                                    press.key == rg::NavKey::Press;  // Tab, Shift+Tab, Return
        // Other navigation keys are dropped without an error, so the line succeeds though nothing
        // is pressed. Back presses do not come this way: the outer condition lets them through.
        if (!leavesTheField) return true;
    }
    rg::Input::Press(press);
    return true;
}

bool ScriptRunner::TextCommand(const Call& c) {
    if (c.rest.empty()) return UsageError(*current_, c.line);
    rg::Input::TypeText(c.rest);
    return true;
}

bool ScriptRunner::ButtonCommand(const Call& c) {
    rg::KeyPress press;
    if (!rg::ButtonByName(c.args[0], press))
        return Fail(c.line, "button: unknown button '" + c.args[0] + "' (known: " + rg::ButtonNames() + ")");
    rg::Input::Press(press);
    return true;
}

bool ScriptRunner::TapCellCommand(const Call& c) {
    long long col = 0, row = 0;
    // The board has ten cells a side, numbered from 0, so 10 is already a usage error.
    if (!ToInt(c.args[0], col) || !ToInt(c.args[1], row) || col < 0 || col > 9 || row < 0 || row > 9)
        return UsageError(*current_, c.line);
    ControladorJoc* cj = ControladorJoc::OfScene();
    // Each link may be missing in a scene without a board, so null is carried along and reported
    // once below.
    rg::GameObject* area = cj && cj->gc ? cj->gc->areaSpawnCubs : nullptr;
    const auto* rt = area ? area->GetComponent<rg::RectTransform>() : nullptr;
    if (!rt) return Fail(c.line, "tap-cell: the scene has no board area");
    // Adding 0.5 aims at the middle of the cell: column 0 lies at 5% of the board's width and
    // column 9 at 95%. Rows work the same way, counted from rect.y.
    const float x = rt->rect.x + (static_cast<float>(col) + 0.5f) * rt->rect.w / 10.0f;
    const float y = rt->rect.y + (static_cast<float>(row) + 0.5f) * rt->rect.h / 10.0f;
    rg::Input::PointerDown(x, y);
    // The press and the release get a frame each, so the game sees the pointer down before it sees
    // it up.
    Frame();
    rg::Input::PointerUp();
    Frame();
    return true;
}

bool ScriptRunner::ClickCommand(const Call& c) {
    const std::string& name = c.args[0];
    SceneIndex* index = SceneIndex::Find();
    rg::GameObject* o = index ? index->Object(name) : nullptr;
    // A name that fits no object may be that of a label; the control is then the label's parent. A
    // label without a parent leaves `o` null and ends in the unknown control error.
    if (!o && index)
        if (rg::Text* label = index->Label(name)) o = label->gameObject().transform.Parent();
    if (!o) return Fail(c.line, "click: unknown control '" + name + "'");
    rg::Button* button = o->GetComponent<rg::Button>();
    if (!button) return Fail(c.line, "click: '" + name + "' is not a button");
    // The state is checked before the click is queued, so that a script learns why a control could
    // not be clicked instead of running a frame for nothing.
    if (!rg::UiSystem::IsVisible(*o)) return Fail(c.line, "click: '" + name + "' is hidden");
    if (!button->interactable) return Fail(c.line, "click: '" + name + "' is not clickable");
    // The click reaches the button in the frame's UI input step (a video on screen takes it).
    rg::Input::Click(o->Id());
    Frame();
    return true;
}

bool ScriptRunner::TypeCommand(const Call& c) {
    std::string error;
    if (!DriverAids::SetInputText(c.args[0], c.rest, error)) return Fail(c.line, "type: " + error);
    // The text was set directly and not through the input, so it is noted for the recorder as an
    // event of its own, to come before the next frame. A failed call returns above and leaves no
    // event.
    rg::replay::Event e;
    e.kind = rg::replay::Event::Kind::SetText;
    e.name = c.args[0];
    e.text = c.rest;
    runtime_.Recorder().NoteBeforeFrame(std::move(e));
    return true;
}

// --- Devices and test aids -----------------------------------------------------------------------

bool ScriptRunner::NetWaitCommand(const Call& c) {
    float seconds = 5;
    if (!c.args.empty() && (!ToFloat(c.args[0], seconds) || seconds < 0)) return UsageError(*current_, c.line);
    rg::Http* http = rg::Application::Get().http;
    // Waiting too long prints a message but does not go through Fail, so the exit status stays as
    // it was. No game frame runs during the wait, and without an Http object there is none.
    if (http && !http->WaitIdle(seconds))
        err_ << "script line " << c.line << ": net-wait: requests still in flight after " << seconds << " s\n";
    return true;
}

bool ScriptRunner::BallCommand(const Call& c) {
    // The four numbers are x, z, vx and vz, in that order. They are all parsed before the scene is
    // touched, so a bad last number leaves the ball where it was.
    float f[4];
    for (int k = 0; k < 4; ++k)
        if (!ToFloat(c.args[static_cast<size_t>(k)], f[k])) return UsageError(*current_, c.line);
    std::string error;
    if (!DriverAids::PlaceBall(f[0], f[1], f[2], f[3], error)) return Fail(c.line, "ball: " + error);
    rg::replay::Event e;
    e.kind = rg::replay::Event::Kind::PlaceBall;
    // The event keeps the order PlaceBall takes its arguments in.
    e.values = {f[0], f[1], f[2], f[3]};
    runtime_.Recorder().NoteBeforeFrame(std::move(e));
    return true;
}

bool ScriptRunner::PickupCommand(const Call& c) {
    float x = 0, z = 0;
    // Bad numbers give the usage text, while an unknown kind is found by PlacePickup and reported
    // with its own message.
    if (!ToFloat(c.args[1], x) || !ToFloat(c.args[2], z)) return UsageError(*current_, c.line);
    std::string error;
    if (!DriverAids::PlacePickup(c.args[0], x, z, error)) return Fail(c.line, "pickup: " + error);
    rg::replay::Event e;
    e.kind = rg::replay::Event::Kind::PlacePickup;
    e.name = c.args[0];
    e.values = {x, z};
    runtime_.Recorder().NoteBeforeFrame(std::move(e));
    return true;
}

bool ScriptRunner::AdFinishCommand(const Call& c) { return EndVideo(true, c); }
bool ScriptRunner::AdCloseCommand(const Call& c) { return EndVideo(false, c); }

// Shared end of "ad-finish" and "ad-close". The outcome is only set here; the frame that follows
// is there to take it up. With no video showing the line fails and no frame runs.
bool ScriptRunner::EndVideo(bool finish, const Call& c) {
    const std::string name = current_->name;
    if (!rg::RewardedVideo::Instance().Showing()) return Fail(c.line, name + ": no video is showing");
    rg::Input::SetAdOutcome(finish ? rg::AdOutcome::Finish : rg::AdOutcome::Close);
    Frame();
    return true;
}

bool ScriptRunner::DumpCommand(const Call&) {
    // An indent of -1 keeps the state on one line, and the replace handler puts a substitute
    // character for invalid UTF-8 where the default would throw. The flush lets a program reading
    // the output get each state at once.
    out_ << Dump::Build().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n" << std::flush;
    return true;
}
