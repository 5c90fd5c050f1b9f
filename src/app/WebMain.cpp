// The game in a web page: the same host step and drawing as the windowed game, run by the
// browser's main loop (one step per animation frame). The page (web/page.js) has already mounted the
// stored prefs and fetched the settings into the in-memory file system; the music follows.
//
// Page hooks (for the page and its tests): Module._rg_web_open_audio() at the first touch or key,
// Module._rg_web_focus_lost() when the page is hidden,
// Module._rg_web_music_arrived() when a background track has arrived,
// Module._rg_web_fonts_arrived() when the whole fonts have, Module.rollguardMissingGlyphs() (what the
// last frame drew as U+FFFD), and
// Module.rollguardDump(), Module.rollguardLocate(NAME), Module.rollguardCommand(LINE),
// Module.rollguardWatching() and Module.rollguardWatch(): the driver's dump, where a control is on
// the canvas (the watch's own while a game is watched), one driver command, whether a game is
// being watched again, and where the watch stands.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/PageOptions.h"
#include "app/driver/ScriptRunner.h"
#include "app/dump/Dump.h"
#include "app/host/Host.h"
#include "app/host/WebPageBridge.h"
#include "app/replay/ReplayWatch.h"
#include "app/runtime/GameRuntime.h"
#include "app/runtime/MusicTracks.h"
#include "field/GestionarCubs.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/Facades.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/FrameRenderer.h"
#include "platform/ui/FontFaces.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiRenderer.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/WebPage.h"
#include "platform/window/Window.h"
#include "scene/GameSceneAssets.h"
#include "scene/SceneIndex.h"

namespace {

constexpr const char* kPrefsFile = "/prefs/prefs.json";  // /prefs is the page's stored folder
constexpr const char* kSettingsFile = "/settings.toml";  // fetched with the page when it has one
constexpr const char* kMusicFolder = "/assets/music";    // the page writes the tracks there as they arrive

// Everything the main loop needs: the browser unwinds main's stack when the loop starts.
struct WebGame {
    AppOptions options;
    int startUpStep = 0;
    std::unique_ptr<rg::Window> window;
    rg::FrameRenderer renderer;
    std::unique_ptr<Host> host;
    std::unique_ptr<ScriptRunner> commands;  // on the game played; none while one is watched
    uint64_t commandsRun = 0;                // the host's run the commands were made for
    std::ostringstream commandOut;
    double lastMs = 0;
    size_t persistedWrites = 0;
    bool firstFrameShown = false;
};

WebGame* game = nullptr;

// The host once the start-up is done; null before.
Host* RunningHost() { return game ? game->host.get() : nullptr; }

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

void Draw(WebGame& g, const HostFrame& frame) {
    int w = 0, h = 0;
    g.window->DrawableSize(w, h);
    DrawHostFrame(g.renderer, frame, w, h, rg::Time::realtimeSinceStartup());
    // The watch's keys (Space, the digits) arrive as typed text; a field's come by the page's input.
    g.window->SetTextInput(frame.overlay != nullptr);
    rg::web::ShowTextField(frame.overlay ? rg::web::TextFieldView{}
                                         : FieldView(*frame.game, std::max(w, 1), std::max(h, 1)));
}

// The driver's commands follow the game played: made again for each new run, none while watching.
void FollowTheGamePlayed(WebGame& g) {
    if (g.commandsRun == g.host->Runs() && (g.commands != nullptr) == (g.host->Playing() != nullptr)) return;
    g.commandsRun = g.host->Runs();
    g.commands.reset();
    GameRuntime* runtime = g.host->Playing();
    if (!runtime) return;
    g.commands =
        std::make_unique<ScriptRunner>(*runtime, g.commandOut, g.commandOut, [] { Draw(*game, game->host->Shown()); });
    if (const rg::PrefsStore* prefs = rg::Application::Get().prefs) g.persistedWrites = prefs->Writes().size();
}

// The start-up after the window, one step an animation frame: each is a task of its own in the
// page, so none keeps the page from answering for long. First the renderer (its shaders and the
// font atlas), then the host with the game's first scene.
void StartUpStep(WebGame& g) {
    std::string error;
    const bool ok = g.startUpStep++ == 0 ? g.renderer.Init(error) : (g.host = Host::Play(g.options, error)) != nullptr;
    if (!ok) {
        rg::web::ShowFailure(error);
        emscripten_cancel_main_loop();
        return;
    }
    if (!g.host) return;
    g.lastMs = emscripten_get_now();
    FollowTheGamePlayed(g);
}

void Frame(void* arg) {
    WebGame& g = *static_cast<WebGame*>(arg);
    if (!g.host) {
        StartUpStep(g);
        return;
    }
    rg::web::FollowPageSize();
    g.window->PollEvents(true);
    rg::web::FeedTypedText();
    const double now = emscripten_get_now();
    // As in the window: a stall (a hidden page) is no burst of game time.
    const HostFrame frame = g.host->Step(static_cast<float>((now - g.lastMs) / 1000.0));
    g.lastMs = now;
    if (rg::web::LeavePageWhenEnded(*g.host)) return;
    rg::web::AfterGameFrame(g.host->Playing());
    if (g.host->Playing()) PersistPrefsWhenChanged(g);
    FollowTheGamePlayed(g);
    if (!frame.game) {
        g.lastMs = emscripten_get_now();
        return;
    }
    Draw(g, frame);
    g.window->SwapBuffers();
    if (!g.firstFrameShown) {
        g.firstFrameShown = true;
        rg::web::FirstFrameShown();
    }
}

}  // namespace

extern "C" {

// The first touch or key: audio may start now (browsers refuse it before), so the device opens
// here, not at start-up, where making the page's audio context was a long task.
EMSCRIPTEN_KEEPALIVE void rg_web_open_audio() { rg::InitAudioDevice(); }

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
    if (GameRuntime* runtime = RunningHost() ? RunningHost()->Playing() : nullptr)
        rg::web::StartMusicWhenSilent(*runtime);
}

// The whole fonts are in their folder (FontFaces::FallbackRegularFile): names in the scripts the
// first, cut-down fonts lack are laid out and drawn with their own glyphs from the next frame on
// (a run made later takes them as it starts).
EMSCRIPTEN_KEEPALIVE void rg_web_fonts_arrived() {
    Host* host = RunningHost();
    if (!host) return;
    game->renderer.Ui().TakeFallbackFonts();
    const std::string regular = rg::FontFaces::FallbackRegularFile(), bold = rg::FontFaces::FallbackBoldFile();
    if (GameRuntime* runtime = host->Playing()) runtime->Fonts().AddFallback(regular, bold);
    if (ReplayWatch* watch = host->Watching()) watch->Runtime().Fonts().AddFallback(regular, bold);
}

// The code points the last frame drew as missing (U+FFFD), as a JSON array of numbers.
EMSCRIPTEN_KEEPALIVE const char* rg_web_missing_glyphs() {
    static std::string text;
    nlohmann::json list = nlohmann::json::array();
    if (game)
        for (const char32_t cp : game->renderer.Ui().MissingGlyphs()) list.push_back(static_cast<uint32_t>(cp));
    text = list.dump();
    return text.c_str();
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
    if (!RunningHost()) return text.c_str();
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
    } else if (ReplayWatch* watch = game->host->Watching()) {  // the watch's controls
        rg::Button* control = watch->Overlay().Control(name);
        rg::GameObject* o = control ? &control->gameObject() : nullptr;
        if (!o || !o->ActiveInHierarchy() || !(rt = o->GetComponent<rg::RectTransform>())) return text.c_str();
        rect = rt->rect;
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
EMSCRIPTEN_KEEPALIVE int rg_web_watching() { return RunningHost() && RunningHost()->Watching() ? 1 : 0; }

// Where the watch stands: {"playedMs","totalMs","ended"} in the game's time; null when none.
EMSCRIPTEN_KEEPALIVE const char* rg_web_watch() {
    static std::string text;
    text = "null";
    if (ReplayWatch* watch = RunningHost() ? RunningHost()->Watching() : nullptr) {
        const ReplayOverlay::Progress p = watch->Progress();
        text = nlohmann::json{{"playedMs", p.playedMs}, {"totalMs", p.totalMs}, {"ended", p.ended}}.dump();
    }
    return text.c_str();
}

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
    Module.rollguardWatch = () => JSON.parse(UTF8ToString(_rg_web_watch()));
    Module.rollguardMissingGlyphs = () => JSON.parse(UTF8ToString(_rg_web_missing_glyphs()));
});
// clang-format on

int main(int argc, char** argv) {
    auto g = std::make_unique<WebGame>();
    AppOptions& options = g->options;
    if (std::string error; !ReadPageOptions(argc, argv, options, error)) {
        rg::web::ShowFailure("Bad page options: " + error);
        return 2;
    }
    options.canQuit = false;
    options.quitLeavesPage = true;    // back in the browser's history
    options.canWatchLastGame = true;  // the page plays a game again in its canvas
    options.prefsFile = kPrefsFile;
    options.deferAudioDevice = true;  // opened at the first touch or key (rg_web_open_audio)
    if (std::filesystem::exists(kSettingsFile)) options.settingsFile = kSettingsFile;

    std::string error;
    rg::WindowOptions windowOptions;
    windowOptions.resizable = false;  // the canvas follows the page (FollowPageSize), not SDL
    g->window = rg::Window::Open(windowOptions, error);
    if (!g->window) {
        rg::web::ShowFailure(error);
        return 1;
    }
    game = g.release();  // lives as long as the page
    rg_web_install_hooks();
    emscripten_set_main_loop_arg(Frame, game, 0, 1);  // the start-up goes on there (StartUpStep)
    return 0;
}
#endif
