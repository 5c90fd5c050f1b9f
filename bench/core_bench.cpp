// A headless frame of the menu scene, and a scene load (what a restart costs); and the part of a
// frame that finds the keyboard focus's candidates (the focus refresh runs it once a frame), to
// be read against the menu frame of the same run.
#include <benchmark/benchmark.h>

#include "BenchRuntime.h"
#include "app/runtime/GameRuntime.h"
#include "game/Const.h"
#include "platform/Facades.h"
#include "platform/ui/UiFocus.h"

namespace {

std::unique_ptr<GameRuntime> MakeRuntime(const std::string& mode) { return MakeBenchRuntime({.mode = mode}); }

void BM_MenuFrame(benchmark::State& state) {
    auto runtime = MakeRuntime("menu");
    for (int i = 0; i < 120; ++i) runtime->Frame(1.0f / 60);
    for (auto _ : state) runtime->Frame(1.0f / 60);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_FocusCandidatesMenu(benchmark::State& state) {
    auto runtime = MakeRuntime("menu");
    for (int i = 0; i < 120; ++i) runtime->Frame(1.0f / 60);
    for (auto _ : state) benchmark::DoNotOptimize(rg::UiFocus::Candidates(runtime->Engine().GetScene()));
}
BENCHMARK(BM_FocusCandidatesMenu)->Unit(benchmark::kMicrosecond);

void BM_SceneLoad(benchmark::State& state) {
    auto runtime = MakeRuntime("joc");
    runtime->Frame(1.0f / 60);
    for (auto _ : state) {
        runtime->Engine().GetScene().BuildNow(Const::Game);
        runtime->Frame(1.0f / 60);  // the starts of the new scene
    }
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
