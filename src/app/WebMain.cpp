// The game in a web page: the same runtime and frame as the windowed game, run by the browser's
// main loop (one frame per animation frame). The page (web/page.js) has already mounted the
// stored prefs, fetched the settings and the first music track into the in-memory file system.
//
// Page hooks (for the page and its tests): Module._rg_web_focus_lost() when the page is hidden,
// Module._rg_web_music_arrived() when a background track has arrived, and
// Module.rollguardDump(), Module.rollguardLocate(NAME), Module.rollguardCommand(LINE) and
// Module.rollguardWatching(): the driver's dump, where a control is on the canvas, one driver
// command, and whether a game is being watched again.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/Dump.h"
#include "app/GameRuntime.h"
#include "app/MusicTracks.h"
#include "app/PageOptions.h"
#include "app/RealTimeLedger.h"
#include "app/ReplayOverlay.h"
#include "app/ReplayPace.h"
#include "app/ReplayPlayback.h"
#include "app/ScriptRunner.h"
#include "app/WebPageBridge.h"
#include "field/GestionarCubs.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/app/Application.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/FrameRenderer.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/WebPage.h"
#include "platform/window/Window.h"
#include "scene/GameSceneAssets.h"
#include "scene/SceneIndex.h"

namespace {

constexpr const char* kPrefsFile = "/prefs/prefs.json";  // /prefs is the page's stored folder
constexpr const char* kSettingsFile = "/settings.toml";  // fetched with the page when it has one
constexpr const char* kMusicFolder = "/assets/music";    // the first track is in the data file

// A game being watched: the replay's own runtime, its pace and its controls.
struct Watching {
    std::unique_ptr<ReplayPlayer> player;
    std::unique_ptr<ReplayPace> pace;
    std::unique_ptr<ReplayOverlay> overlay;
    bool fromTop = false;  // a verified row's game: back to the Top 100 afterwards
};

// Everything the main loop needs: the browser unwinds main's stack when the loop starts.
struct WebGame {
    std::unique_ptr<rg::Window> window;
    rg::FrameRenderer renderer;
    AppOptions options;
    std::unique_ptr<GameRuntime> runtime;
    std::unique_ptr<Watching> watching;  // while a game is played again, instead of the runtime
    std::unique_ptr<ScriptRunner> commands;
    std::ostringstream commandOut;
    double lastMs = 0;
    RealTimeLedger ledger;
    size_t persistedWrites = 0;
    bool firstFrameShown = false;
};

WebGame* game = nullptr;

// A rectangle of the reference screen (origin bottom-left) in fractions of the canvas (top-left).
struct CanvasRect {
    float x = 0, y = 0, w = 0, h = 0;
};
CanvasRect OnCanvas(const rg::UiRect& r, int dw, int dh) {
    const rg::PixelRect picture = rg::Letterbox(dw, dh);
    const float sx = static_cast<float>(picture.w) / rg::kReferenceWidth;
    const float sy = static_cast<float>(picture.h) / rg::kReferenceHeight;
    const float top = static_cast<float>(picture.y) + (r.y + r.h) * sy;  // pixels from the bottom
    return {(static_cast<float>(picture.x) + r.x * sx) / static_cast<float>(dw), 1.0f - top / static_cast<float>(dh),
            r.w * sx / static_cast<float>(dw), r.h * sy / static_cast<float>(dh)};
}

// The visible input field (the name on the game-over screen); a focused one wins.
rg::web::TextFieldView FieldView(const rg::Scene& scene, int dw, int dh) {
    rg::web::TextFieldView view;
    for (rg::GameObject* o : rg::UiSystem::DrawOrder(scene)) {
        const rg::InputField* field = o->GetComponent<rg::InputField>();
        const rg::RectTransform* rt = o->GetComponent<rg::RectTransform>();
        if (!field || !rt || !rg::UiSystem::IsVisible(*o)) continue;
        const CanvasRect r = OnCanvas(rt->rect, dw, dh);
        view = {true, field->focused, r.x, r.y, r.w, r.h, field->text()};
        if (view.focused) break;
    }
    return view;
}

void PersistPrefsWhenChanged(WebGame& g) {
    const rg::PrefsStore* prefs = rg::Application::Get().prefs;
    if (!prefs || prefs->Writes().size() == g.persistedWrites) return;
    g.persistedWrites = prefs->Writes().size();
    rg::web::PersistFiles();
}

void Draw(WebGame& g) {
    int w = 0, h = 0;
    g.window->DrawableSize(w, h);
    g.renderer.Draw(g.runtime->Engine().GetScene(), w, h, rg::Time::realtimeSinceStartup());
    rg::web::ShowTextField(FieldView(g.runtime->Engine().GetScene(), std::max(w, 1), std::max(h, 1)));
}

bool MakeRuntime(WebGame& g, const AppOptions& options) {
    std::string error;
    g.runtime = GameRuntime::Create(options, error);
    if (!g.runtime) {
        rg::web::ShowFailure(error);
        return false;
    }
    g.commands = std::make_unique<ScriptRunner>(*g.runtime, g.commandOut, g.commandOut, [] { Draw(*game); });
    if (const rg::PrefsStore* prefs = rg::Application::Get().prefs) g.persistedWrites = prefs->Writes().size();
    return true;
}

// A game to watch after this frame: the runtime gives way to the replay's.
void StartWatchingWhenAsked(WebGame& g) {
    bool fromTop = false;
    std::optional<rg::replay::Replay> replay = TakeReplayToWatch(*g.runtime, fromTop);
    if (!replay) return;
    g.commands.reset();
    g.runtime.reset();
    AppOptions o = g.options;
    o.canWatchLastGame = false;
    o.replayOutFile.clear();
    o.replayFile = "(watched)";
    std::string error;
    auto w = std::make_unique<Watching>();
    w->fromTop = fromTop;
    w->player = ReplayPlayer::Create(o, std::move(*replay), error);
    if (!w->player) {
        rg::Log::Warning("The game cannot be played again: " + error);
        AppOptions menu = g.options;
        menu.mode = "menu";
        MakeRuntime(g, menu);
        return;
    }
    w->pace = std::make_unique<ReplayPace>(w->player->Recording());
    w->overlay = std::make_unique<ReplayOverlay>(*w->pace);
    rg::Input::TakePending();  // what the page gathered before is not the viewer's
    g.watching = std::move(w);
}

// One animation frame while a game is watched; leaving starts a new run at the main menu.
void WatchFrame(WebGame& g, float dt) {
    Watching& w = *g.watching;
    if (w.overlay->HandleInput(rg::Input::TakePending())) {
        const bool fromTop = w.fromTop;
        g.watching.reset();
        AppOptions menu = g.options;
        menu.mode = "menu";
        if (MakeRuntime(g, menu) && fromTop) ReturnToVerifiedTop(*g.runtime);
        g.ledger = {};
        return;
    }
    for (size_t n = w.pace->Advance(dt); n > 0 && !w.player->Ended(); --n) w.player->PlayFrame();
    w.overlay->Refresh();
    int width = 0, height = 0;
    g.window->DrawableSize(width, height);
    g.renderer.Draw(w.player->Runtime().Engine().GetScene(), width, height, rg::Time::realtimeSinceStartup());
    g.renderer.DrawOver(w.overlay->GetScene(), rg::Time::realtimeSinceStartup());
    rg::web::ShowTextField({});
    g.window->SwapBuffers();
}

void Frame(void* arg) {
    WebGame& g = *static_cast<WebGame*>(arg);
    rg::web::FollowPageSize();
    g.window->PollEvents(true);
    rg::web::FeedTypedText();
    const double now = emscripten_get_now();
    if (g.watching) {
        const float dt = std::min(static_cast<float>((now - g.lastMs) / 1000.0), RealTimeLedger::kMaxPlayFrame);
        g.lastMs = now;
        WatchFrame(g, dt);
        return;
    }
    if (!g.runtime) return;
    // As in the windowed game: a stall (a hidden page) is no burst of game time, and what it cut
    // off is paid while the game is frozen.
    const float dt = g.ledger.FrameSeconds(static_cast<float>((now - g.lastMs) / 1000.0), rg::Time::timeScale(),
                                           g.runtime->Recorder().GamesBegun());
    g.lastMs = now;
    g.runtime->Frame(dt);
    if (rg::web::LeavePageWhenQuit(*g.runtime)) {
        AppOptions menu = g.options;
        menu.mode = "menu";
        MakeRuntime(g, menu);
        return;
    }
    rg::web::AfterGameFrame(*g.runtime);
    PersistPrefsWhenChanged(g);
    StartWatchingWhenAsked(g);
    if (g.watching) return;
    Draw(g);
    g.window->SwapBuffers();
    if (!g.firstFrameShown) {
        g.firstFrameShown = true;
        rg::web::FirstFrameShown();
    }
}

}  // namespace

extern "C" {

// The page was hidden: the same path as a window losing the focus (a game in play pauses).
EMSCRIPTEN_KEEPALIVE void rg_web_focus_lost() { rg::Input::LoseFocus(); }

// A track fetched in the background is in the music folder: later scenes may play it.
EMSCRIPTEN_KEEPALIVE void rg_web_music_arrived() {
    rg::MusicPlayer* player = rg::Application::Get().music;
    if (!player) return;
    std::vector<int>& clips = GameSceneAssets::MusicClips();
    for (const std::filesystem::path& track : FindMusicTracks({kMusicFolder}))
        if (const int id = player->LoadClip(track); id >= 0 && std::find(clips.begin(), clips.end(), id) == clips.end())
            clips.push_back(id);
    if (game && game->runtime) rg::web::StartMusicWhenSilent(*game->runtime);
}

// The driver's dump, as JSON text (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* rg_web_dump() {
    static std::string text;
    text = Dump::Build().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}

// Where a named control ("BtnJugar", an input field's name) or a board cell ("cell C R") is on
// the canvas: {"x","y","w","h"} in fractions, origin top-left; null when unknown or hidden.
EMSCRIPTEN_KEEPALIVE const char* rg_web_locate(const char* what) {
    static std::string text;
    text = "null";
    if (!game) return text.c_str();
    const std::string name = what;
    const rg::RectTransform* rt = nullptr;
    rg::UiRect rect;
    int c = 0, r = 0;
    if (std::sscanf(what, "cell %d %d", &c, &r) == 2) {
        const ControladorJoc* cj = ControladorJoc::OfScene();
        rt = cj && cj->gc && cj->gc->areaSpawnCubs ? cj->gc->areaSpawnCubs->GetComponent<rg::RectTransform>() : nullptr;
        if (!rt) return text.c_str();
        rect = {rt->rect.x + static_cast<float>(c) * rt->rect.w / 10,
                rt->rect.y + static_cast<float>(r) * rt->rect.h / 10, rt->rect.w / 10, rt->rect.h / 10};
    } else if (const SceneIndex* index = SceneIndex::Find()) {
        rg::GameObject* o = index->Object(name);
        if (!o)
            if (rg::InputField* field = index->Input(name)) o = &field->gameObject();
        if (!o || !rg::UiSystem::IsVisible(*o) || !(rt = o->GetComponent<rg::RectTransform>())) return text.c_str();
        rect = rt->rect;
    }
    if (!rt) return text.c_str();
    int w = 0, h = 0;
    game->window->DrawableSize(w, h);
    const CanvasRect on = OnCanvas(rect, std::max(w, 1), std::max(h, 1));
    text = nlohmann::json{{"x", on.x}, {"y", on.y}, {"w", on.w}, {"h", on.h}}.dump();
    return text.c_str();
}

// Whether a game is being watched (the replay's controls over it) instead of played.
EMSCRIPTEN_KEEPALIVE int rg_web_watching() { return game && game->watching ? 1 : 0; }

// One line of the driver's script language; returns what it printed, errors included.
EMSCRIPTEN_KEEPALIVE const char* rg_web_command(const char* line) {
    static std::string text;
    if (!game || !game->commands) return "";  // none while a game is watched
    game->commandOut.str("");
    game->commands->RunLine(line, 1);
    text = game->commandOut.str();
    return text.c_str();
}

}  // extern "C"

// clang-format off
EM_JS(void, rg_web_install_hooks, (), {
    Module.rollguardDump = () => JSON.parse(UTF8ToString(_rg_web_dump()));
    const withText = (fn, arg) => {
        const size = lengthBytesUTF8(arg) + 1;
        const top = stackSave();
        const buffer = stackAlloc(size);
        stringToUTF8(arg, buffer, size);
        const out = UTF8ToString(fn(buffer));
        stackRestore(top);
        return out;
    };
    Module.rollguardLocate = (what) => JSON.parse(withText(_rg_web_locate, what));
    Module.rollguardCommand = (line) => withText(_rg_web_command, line);
    Module.rollguardWatching = () => _rg_web_watching() === 1;
});
// clang-format on

int main(int argc, char** argv) {
    AppOptions options;
    if (std::string error; !ReadPageOptions(argc, argv, options, error)) {
        rg::web::ShowFailure("Bad page options: " + error);
        return 2;
    }
    options.canQuit = false;
    options.quitLeavesPage = true;    // back in the browser's history
    options.canWatchLastGame = true;  // the page plays a game again in its canvas
    options.prefsFile = kPrefsFile;
    if (std::filesystem::exists(kSettingsFile)) options.settingsFile = kSettingsFile;

    auto g = std::make_unique<WebGame>();
    std::string error;
    rg::WindowOptions windowOptions;
    windowOptions.resizable = false;  // the canvas follows the page (FollowPageSize), not SDL
    g->window = rg::Window::Open(windowOptions, error);
    if (!g->window || !g->renderer.Init(error)) {
        rg::web::ShowFailure(error);
        return 1;
    }
    g->options = options;
    if (!MakeRuntime(*g, options)) return 1;
    g->lastMs = emscripten_get_now();
    game = g.release();  // lives as long as the page
    rg_web_install_hooks();
    emscripten_set_main_loop_arg(Frame, game, 0, 1);
    return 0;
}
#endif
