/*
 * Drives a running game from text commands. Run feeds lines to RunLine, which splits each into
 * words, checks the arguments, then changes state directly or hands over to a helper such as Click
 * or TapCell. Game time moves on only through Frame, so a command that doesn't call it takes
 * effect between frames. Clicks and ad outcomes wait in pendingInput_ until the poll registered by
 * the constructor runs them inside an engine frame.
 */
#include "app/ScriptRunner.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/Dump.h"
#include "app/GameRuntime.h"
#include "field/Bonuses.h"
#include "field/GestionarCubs.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/ads/AdsSdk.h"
#include "platform/app/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/http/Http.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"
#include "scene/SceneIndex.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Accepts a word only when all of it is a finite number: "1.5x" stops after three of four
// characters and is refused, as are "nan" and "inf". Text that is no number, or is out of range,
// makes stof throw, which also gives false. `out` may have been written even then, so use it only
// after true.
bool ToFloat(const std::string& s, float& out) {
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// The same whole-word rule for decimal integers: "2.5" parses as 2 with one of three characters
// used, so it is refused.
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
    // Works on the raw line, not on the split words, so spacing inside the text survives. With two
    // spaces after the name, one is dropped as the separator and the other stays in the result.
    size_t i = 0;
    for (int w = 0; w < words; ++w) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    }
    if (i < line.size()) ++i;  // the single separating space
    return line.substr(std::min(i, line.size()));
}

// Null when there is no current scene, no tagged object or no such component on it; callers must
// check.
ControladorJoc* Controller() {
    rg::Scene* scene = rg::Scene::Current();
    rg::GameObject* go = scene ? scene->FindWithTag(Tags::GameController) : nullptr;
    return go ? go->GetComponent<ControladorJoc>() : nullptr;
}

}  // namespace

ScriptRunner::ScriptRunner(GameRuntime& runtime, std::ostream& out, std::ostream& err, AfterFrame afterFrame)
    : runtime_(runtime), out_(out), err_(err), afterFrame_(std::move(afterFrame)) {
    pollHandle_ = runtime_.Engine().AddFramePoll([this] {
        // The action is taken out of pendingInput_ before it is called, so it runs once, and one
        // that it queues itself is kept for a later poll.
        if (pendingInput_) std::exchange(pendingInput_, {})();
    });
}

// The runner goes before its runtime (it holds a reference to it), taking its frame hook along.
ScriptRunner::~ScriptRunner() { runtime_.Engine().RemoveFramePoll(pollHandle_); }

bool ScriptRunner::Fail(int line, const std::string& message) {
    err_ << "script line " << line << ": " << message << "\n";
    failed_ = true;
    return false;
}

void ScriptRunner::Frame() {
    // After a quit request the remaining turns of a frame loop do nothing: no step, no hook, and a
    // queued action stays queued.
    if (runtime_.QuitRequested()) return;
    runtime_.Frame(dt_);
    if (afterFrame_) afterFrame_();
}

bool ScriptRunner::Run(std::istream& script) {
    std::string line;
    // Blank and comment lines count too, so the numbers in messages match the script's own lines.
    for (int n = 1; std::getline(script, line); ++n) {
        if (runtime_.QuitRequested()) break;
        RunLine(line, n);
    }
    // RunLine's result can be ignored above because Fail records it. The flag is never cleared, so
    // a second Run on this runner also returns false after an earlier failure.
    return !failed_;
}

bool ScriptRunner::RunLine(const std::string& rawLine, int n) {
    std::string line = rawLine;
    // getline leaves the '\r' of a CRLF ending, which would otherwise end up in the text given to
    // `type`.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> w = Split(line);
    // Words are never empty, so w[0][0] exists. A '#' starts a comment only as the first character
    // of the line's first word; after a command it counts as an argument.
    if (w.empty() || w[0][0] == '#') return true;
    const std::string& cmd = w[0];
    auto args = [&](size_t count) { return w.size() == count + 1; };
    float f[4];
    long long i[2];

    if (cmd == "dt") {
        // Zero is allowed: frames then run with no time passing, though `seconds` refuses to work
        // with it.
        if (!args(1) || !ToFloat(w[1], f[0]) || f[0] < 0) return Fail(n, "usage: dt SECONDS");
        dt_ = f[0];
    } else if (cmd == "frames") {
        if (!args(1) || !ToInt(w[1], i[0]) || i[0] < 0) return Fail(n, "usage: frames N");
        for (long long k = 0; k < i[0]; ++k) Frame();
    } else if (cmd == "seconds") {
        if (!args(1) || !ToFloat(w[1], f[0]) || f[0] < 0) return Fail(n, "usage: seconds S");
        if (dt_ <= 0) return Fail(n, "seconds needs a frame time above 0");
        // Rounds to the nearest whole frame: at the default 1/60, 0.5 s gives 30 frames, 0.01 s
        // (0.6 of a frame) gives one and 0.005 s gives none.
        const long long count = std::llround(f[0] / dt_);
        for (long long k = 0; k < count; ++k) Frame();
    } else if (cmd == "down" || cmd == "move") {
        if (!args(2) || !ToFloat(w[1], f[0]) || !ToFloat(w[2], f[1])) return Fail(n, "usage: " + cmd + " X Y");
        if (cmd == "down") rg::Input::PointerDown(f[0], f[1]);
        else rg::Input::PointerMove(f[0], f[1]);
    } else if (cmd == "up") {
        rg::Input::PointerUp();
    } else if (cmd == "back") {
        rg::Input::PressBack();
    } else if (cmd == "tap-cell") {
        // The range is tested on the long long values, before TapCell's arguments are narrowed to
        // int.
        if (!args(2) || !ToInt(w[1], i[0]) || !ToInt(w[2], i[1]) || i[0] < 0 || i[0] > 9 || i[1] < 0 || i[1] > 9)
            return Fail(n, "usage: tap-cell C R (0..9)");
        return TapCell(static_cast<int>(i[0]), static_cast<int>(i[1]), n);
    } else if (cmd == "click") {
        if (!args(1)) return Fail(n, "usage: click NAME");
        return Click(w[1], n);
    } else if (cmd == "type") {
        // The text may be missing: `type NAME` sets the field to an empty string.
        if (w.size() < 2) return Fail(n, "usage: type NAME TEXT");
        return Type(w[1], RestAfter(line, 2), n);
    } else if (cmd == "net-wait") {
        float seconds = 5;
        if (w.size() > 2 || (w.size() == 2 && (!ToFloat(w[1], seconds) || seconds < 0)))
            return Fail(n, "usage: net-wait [SECONDS]");
        return NetWait(seconds, n);
    } else if (cmd == "ball") {
        if (!args(4)) return Fail(n, "usage: ball X Z VX VZ");
        for (int k = 0; k < 4; ++k)
            if (!ToFloat(w[k + 1], f[k])) return Fail(n, "usage: ball X Z VX VZ");
        return Ball(f[0], f[1], f[2], f[3], n);
    } else if (cmd == "pickup") {
        if (!args(3) || !ToFloat(w[2], f[0]) || !ToFloat(w[3], f[1])) return Fail(n, "usage: pickup KIND X Z");
        return Pickup(w[1], f[0], f[1], n);
    } else if (cmd == "ad-finish" || cmd == "ad-close") {
        if (!args(0)) return Fail(n, "usage: " + cmd);
        if (!rg::RewardedVideo::Instance().Showing()) return Fail(n, cmd + ": no video is showing");
        // Like the SDK's own events, the outcome reaches the game in a frame's input step.
        const bool finish = cmd == "ad-finish";
        // `finish` is captured by value because the function is stored in a member and outlives
        // this scope.
        pendingInput_ = [finish] {
            if (finish) rg::RewardedVideo::Instance().Finish();
            else rg::RewardedVideo::Instance().Close();
        };
        Frame();
    } else if (cmd == "dump") {
        // Indent -1 keeps the dump on one line, and invalid UTF-8 is replaced instead of making
        // dump throw. The flush lets a reader at the other end of a pipe have it at once.
        out_ << Dump::Build().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n" << std::flush;
    } else {
        return Fail(n, "unknown command '" + cmd + "'");
    }
    return true;
}

bool ScriptRunner::TapCell(int c, int r, int n) {
    SceneIndex* index = SceneIndex::Find();
    ControladorJoc* cj = Controller();
    rg::GameObject* area = cj && cj->gc ? cj->gc->areaSpawnCubs : nullptr;
    (void)index;
    const auto* rt = area ? area->GetComponent<rg::RectTransform>() : nullptr;
    if (!rt) return Fail(n, "tap-cell: the scene has no board area");
    // Half a cell is added to hit the middle: with x = 40 and w = 500, column 3 gives 40 + 3.5 *
    // 50 = 215.
    const float x = rt->rect.x + (static_cast<float>(c) + 0.5f) * rt->rect.w / 10.0f;
    const float y = rt->rect.y + (static_cast<float>(r) + 0.5f) * rt->rect.h / 10.0f;
    // Press and release get a frame each, so the game steps once with the pointer down before it
    // goes up.
    rg::Input::PointerDown(x, y);
    Frame();
    rg::Input::PointerUp();
    Frame();
    return true;
}

// The name is tried as an object first, then as a label, whose parent is taken as the button.
// Hidden or non-interactable buttons are refused, as a player could not press them either.
bool ScriptRunner::Click(const std::string& name, int n) {
    SceneIndex* index = SceneIndex::Find();
    rg::GameObject* o = index ? index->Object(name) : nullptr;
    if (!o && index)
        if (rg::Text* label = index->Label(name)) o = label->gameObject().transform.Parent();
    if (!o) return Fail(n, "click: unknown control '" + name + "'");
    rg::Button* button = o->GetComponent<rg::Button>();
    if (!button) return Fail(n, "click: '" + name + "' is not a button");
    if (!rg::UiSystem::IsVisible(*o)) return Fail(n, "click: '" + name + "' is hidden");
    if (!button->interactable) return Fail(n, "click: '" + name + "' is not clickable");
    // The id is kept, not the pointer, and looked up again when the action runs; if the object has
    // gone by then, nothing is clicked.
    const uint64_t id = o->Id();
    pendingInput_ = [id] {
        for (const auto& obj : rg::CurrentScene().Objects())
            if (obj->Id() == id)
                if (auto* b = obj->GetComponent<rg::Button>()) b->onClick.Invoke();
    };
    Frame();
    return true;
}

bool ScriptRunner::Type(const std::string& name, const std::string& text, int n) {
    SceneIndex* index = SceneIndex::Find();
    rg::InputField* field = index ? index->Input(name) : nullptr;
    if (!field) return Fail(n, "type: unknown input field '" + name + "'");
    field->SetText(text);
    return true;
}

bool ScriptRunner::NetWait(double seconds, int n) {
    rg::Http* http = rg::Application::Get().http;
    // A timeout is only reported: it does not go through Fail, so the script's result stays as it
    // was. Without an Http object there is nothing to wait for.
    if (http && !http->WaitIdle(seconds)) {
        err_ << "script line " << n << ": net-wait: requests still in flight after " << seconds << " s\n";
    }
    return true;
}

bool ScriptRunner::Ball(float x, float z, float vx, float vz, int n) {
    rg::GameObject* ball = rg::CurrentScene().FindWithTag(Tags::Bola);
    if (!ball) return Fail(n, "ball: there is no ball");
    // The current height is kept, since the command gives only X and Z; the vertical speed is set
    // to zero.
    const glm::vec3 p = ball->transform.Position();
    ball->transform.SetPosition({x, p.y, z});
    if (auto* rb = ball->GetComponent<rg::Rigidbody>()) rb->velocity = {vx, 0, vz};
    return true;
}

bool ScriptRunner::Pickup(const std::string& kind, float x, float z, int n) {
    Bonuses::Bonus bonus;
    // `bonus` has no value until the name is recognised, so this check must come before its use.
    if (!BonusFromName(kind, bonus)) return Fail(n, "pickup: unknown kind '" + kind + "'");
    ControladorJoc* cj = Controller();
    if (!cj) return Fail(n, "pickup: no controller");
    cj->PosarBonus(bonus, {x, 0.5f, z});
    return true;
}
