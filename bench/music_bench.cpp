// What the music tracks cost to load: the headless check of the four files (every run), the
// SDL player's first decode through FluidSynth (once per process) and a later load from the
// decode cache (every new player).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/runtime/MusicTracks.h"
#include "platform/Facades.h"
#include "platform/audio/MusicPlayer.h"

namespace {

void BM_HeadlessTrackCheck(benchmark::State& state) {
    rg::Log::SetMinimumLevel(rg::LogLevel::Warning);
    for (auto _ : state) {
        rg::HeadlessMusicPlayer player;
        for (const auto& track : MusicTracks()) benchmark::DoNotOptimize(player.LoadClip(track));
    }
}
BENCHMARK(BM_HeadlessTrackCheck)->Unit(benchmark::kMicrosecond);

void BM_SdlFirstDecode(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    rg::Log::SetMinimumLevel(rg::LogLevel::Warning);
    for (auto _ : state) {
        if (!rg::InitAudioDevice()) {
            state.SkipWithError("no audio device");
            break;
        }
        {
            rg::SdlMusicPlayer player;
            for (const auto& track : MusicTracks()) benchmark::DoNotOptimize(player.LoadClip(track));
        }
        state.PauseTiming();
        rg::QuitAudioDevice();  // empties the decode cache
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SdlFirstDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SdlCachedLoad(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    rg::Log::SetMinimumLevel(rg::LogLevel::Warning);
    if (!rg::InitAudioDevice()) {
        state.SkipWithError("no audio device");
        return;
    }
    {
        rg::SdlMusicPlayer first;
        for (const auto& track : MusicTracks()) first.LoadClip(track);
    }
    for (auto _ : state) {
        rg::SdlMusicPlayer player;  // as after a new runtime in the same process
        for (const auto& track : MusicTracks()) benchmark::DoNotOptimize(player.LoadClip(track));
    }
    rg::QuitAudioDevice();
}
BENCHMARK(BM_SdlCachedLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
