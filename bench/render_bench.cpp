// Drawing cost of the windowed game on Mesa's software renderer (SDL's offscreen driver when no
// display is set): a busy game board with the HUD up (200 cubes, 3 balls, 3 pickups, debris),
// drawn and read back every frame as a screenshot would, against an empty frame (clear and read
// back only) at the same size. Run with bench/render-fps.sh for the pinned two-core figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

#include "BenchRuntime.h"
#include "app/runtime/GameRuntime.h"
#include "field/Bonuses.h"
#include "field/GestionarCubs.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/Facades.h"
#include "platform/core/Scene.h"
#include "platform/render/FrameRenderer.h"
#include "platform/window/Window.h"

namespace {

// One game runtime for the whole run (the engine's state is static), with a busy board.
GameRuntime* BusyGame() {
    static std::unique_ptr<GameRuntime> runtime = [] {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        auto rt = MakeBenchRuntime({.folder = "rollguard-render-bench", .headless = false});
        if (!rt) return rt;
        for (int i = 0; i < 30; ++i) rt->Frame(1.0f / 60);

        rg::Scene& scene = rt->Engine().GetScene();
        auto* cj = scene.FindWithTag(Tags::GameController)->GetComponent<ControladorJoc>();
        // Columns of three or four cubes on the two outer rings of cells: 200 cubes that leave
        // the middle free for the balls.
        int placed = 0;
        for (int level = 0; level < 4; ++level)
            for (int c = 0; c < 10 && placed < 200; ++c)
                for (int r = 0; r < 10 && placed < 200; ++r) {
                    if (c >= 2 && c <= 7 && r >= 2 && r <= 7) continue;
                    rg::GameObject* cube = rg::Instantiate(*cj->gc->cub, cj->gc->recipientCubs);
                    cube->transform.SetPosition({c - 4.5f, 0.5f + static_cast<float>(level), r - 4.5f});
                    ++placed;
                }
        if (rg::GameObject* ball = scene.FindWithTag(Tags::Bola)) cj->MultiplicarBola(*ball);
        cj->PosarBonus(Bonuses::Bonus::PlujaCubs, {-1, 0.5f, 1});
        rt->Frame(1.0f / 60);
        // Debris: break six cubes.
        std::vector<rg::GameObject*> cubes = scene.FindGameObjectsWithTag(Tags::Cub);
        for (size_t i = 0; i < 6 && i < cubes.size(); ++i) rg::Destroy(cubes[i * 7]);
        rt->Frame(1.0f / 60);
        rt->Frame(1.0f / 60);
        return rt;
    }();
    return runtime.get();
}

struct Surface {
    std::unique_ptr<rg::Window> window;
    std::unique_ptr<rg::FrameRenderer> renderer;
};

// A window and its renderer per size, made once.
Surface* SurfaceFor(int w, int h) {
    static std::map<std::pair<int, int>, Surface> surfaces;
    auto it = surfaces.find({w, h});
    if (it == surfaces.end()) {
        Surface s;
        rg::WindowOptions o;
        o.width = w;
        o.height = h;
        o.vsync = false;
        o.resizable = false;
        std::string error;
        s.window = rg::Window::Open(o, error);
        if (!s.window) return nullptr;
        s.renderer = std::make_unique<rg::FrameRenderer>();
        if (!s.renderer->Init(error)) return nullptr;
        it = surfaces.emplace(std::pair{w, h}, std::move(s)).first;
    }
    it->second.window->MakeCurrent();
    return &it->second;
}

void Report(benchmark::State& state, Surface& s) {
    const rg::FrameRenderer::Stats& st = s.renderer->LastStats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["objects"] = st.objects;
    state.counters["ui_quads"] = st.uiQuads + st.glyphs;
}

void BM_RenderEmptyFrame(benchmark::State& state) {
    Surface* s = SurfaceFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!s) return state.SkipWithError("no GL window");
    rg::Scene empty;
    int w, h;
    s->window->DrawableSize(w, h);
    for (auto _ : state) {
        s->renderer->Draw(empty, nullptr, w, h, 0);
        benchmark::DoNotOptimize(s->renderer->ReadPicture().data());
        s->window->SwapBuffers();
    }
    Report(state, *s);
}

// Drawing only: the board stays as built.
void BM_RenderBusyBoard(benchmark::State& state) {
    GameRuntime* game = BusyGame();
    Surface* s = SurfaceFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!game || !s) return state.SkipWithError("no game or no GL window");
    int w, h;
    s->window->DrawableSize(w, h);
    for (auto _ : state) {
        s->renderer->Draw(game->Engine().GetScene(), &game->Engine().KeyFocus(), w, h, 0);
        benchmark::DoNotOptimize(s->renderer->ReadPicture().data());
        s->window->SwapBuffers();
    }
    Report(state, *s);
}

// The whole frame of the game as the window runs it: the game's frame step, drawing, read-back.
void BM_RenderBusyGameFrame(benchmark::State& state) {
    GameRuntime* game = BusyGame();
    Surface* s = SurfaceFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!game || !s) return state.SkipWithError("no game or no GL window");
    int w, h;
    s->window->DrawableSize(w, h);
    for (auto _ : state) {
        game->Frame(1.0f / 60);
        s->renderer->Draw(game->Engine().GetScene(), &game->Engine().KeyFocus(), w, h, 0);
        benchmark::DoNotOptimize(s->renderer->ReadPicture().data());
        s->window->SwapBuffers();
    }
    Report(state, *s);
}

BENCHMARK(BM_RenderEmptyFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderBusyBoard)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderBusyGameFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
