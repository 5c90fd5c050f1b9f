// The UI's share of a windowed frame on Mesa's software renderer (SDL's offscreen driver when no
// display is set), on two screens: the main menu (a few buttons over the turning board) and the
// instructions (a long scrolled label, the most text the game shows at once). For each: the UI's
// preparation alone (what it draws, worked out on the CPU) and the whole frame drawn and read back.
// Each benchmark makes its own game and window: run them on their own, not with BM_Render*
// (whose game lives for the whole run):
//   taskset -c 2,3 build-rel/bench/rollguard_bench --benchmark_filter=BM_Ui --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

#include "BenchRuntime.h"
#include "app/driver/ScriptRunner.h"
#include "app/runtime/GameRuntime.h"
#include "platform/Facades.h"
#include "platform/render/FrameRenderer.h"
#include "platform/ui/UiRenderer.h"
#include "platform/window/Window.h"

namespace {

struct UiScreen {
    std::unique_ptr<GameRuntime> runtime;
    std::unique_ptr<rg::Window> window;
    std::unique_ptr<rg::FrameRenderer> renderer;
    int w = 0, h = 0;
};

// The menu scene after `script` ran, in a 540 x 960 window.
bool OpenScreen(UiScreen& s, const std::string& script) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    s.runtime = MakeBenchRuntime({.folder = "rollguard-ui-bench", .seed = 2, .mode = "menu", .headless = false});
    if (!s.runtime) return false;
    std::string error;
    std::ostringstream out, err;
    ScriptRunner runner(*s.runtime, out, err);
    std::istringstream lines(script);
    if (!runner.Run(lines)) return false;
    rg::WindowOptions o;
    o.width = 540;
    o.height = 960;
    o.vsync = false;
    o.resizable = false;
    s.window = rg::Window::Open(o, error);
    if (!s.window) return false;
    s.renderer = std::make_unique<rg::FrameRenderer>();
    if (!s.renderer->Init(error)) return false;
    s.window->DrawableSize(s.w, s.h);
    return true;
}

const char* const kMenu = "frames 120\n";
const char* const kInstructions = "frames 60\nclick BtnInstruccions\nframes 30\n";

void UiPrepare(benchmark::State& state, const char* script) {
    UiScreen s;
    if (!OpenScreen(s, script)) return state.SkipWithError("no game or no GL window");
    rg::Scene& scene = s.runtime->Engine().GetScene();
    s.renderer->Draw(scene, &s.runtime->Engine().KeyFocus(), s.w, s.h, 0);
    const rg::PixelRect picture = s.renderer->Picture();
    for (auto _ : state) s.renderer->Ui().Prepare(scene, picture, 0, &s.runtime->Engine().KeyFocus());
    state.counters["quads"] = s.renderer->Ui().LastStats().quads;
    state.counters["glyphs"] = s.renderer->Ui().LastStats().glyphs;
}

void UiFrame(benchmark::State& state, const char* script) {
    UiScreen s;
    if (!OpenScreen(s, script)) return state.SkipWithError("no game or no GL window");
    rg::Scene& scene = s.runtime->Engine().GetScene();
    for (auto _ : state) {
        s.renderer->Draw(scene, &s.runtime->Engine().KeyFocus(), s.w, s.h, 0);
        benchmark::DoNotOptimize(s.renderer->ReadPicture().data());
        s.window->SwapBuffers();
    }
    state.counters["draw_calls"] = s.renderer->LastStats().drawCalls;
}

void BM_UiPrepareMenu(benchmark::State& state) { UiPrepare(state, kMenu); }
void BM_UiPrepareInstructions(benchmark::State& state) { UiPrepare(state, kInstructions); }
void BM_UiFrameMenu(benchmark::State& state) { UiFrame(state, kMenu); }
void BM_UiFrameInstructions(benchmark::State& state) { UiFrame(state, kInstructions); }

BENCHMARK(BM_UiPrepareMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiPrepareInstructions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameMenu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UiFrameInstructions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
