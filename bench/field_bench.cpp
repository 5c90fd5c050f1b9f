// Cost of one 1/60 s frame of the real scene in play (all game logic and physics) on boards
// full of play, and of one occupancy query. Every frame is timed alone; the median is reported
// beside the mean. The walls and the unbreakable cubes are kept on so the board stays as built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "BenchRuntime.h"
#include "app/runtime/GameRuntime.h"
#include "field/Bonuses.h"
#include "field/GameobjectBonus.h"
#include "field/GestionarCubs.h"
#include "field/TrossosObjecte.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsComponents.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kForever = 1e9f;  // seconds

struct Play {
    std::unique_ptr<GameRuntime> runtime;
    ControladorJoc* cj = nullptr;
    std::mt19937 random{11};
    int64_t frame = 0;

    Play() {
        runtime = MakeBenchRuntime({.folder = "rollguard-field-bench", .seed = 5});
        runtime->Frame(kFrame);
        rg::GameObject* go = rg::CurrentScene().FindWithTag(Tags::GameController);
        cj = go->GetComponent<ControladorJoc>();
        for (rg::GameObject* p : Tagged(Tags::GameobjectBonus)) Remove(p);
        cj->bs->segonsDuracioBonusBarreresAfegit = kForever;
        cj->bs->ActivarBonusCubsIrrompibles(true);
        cj->bs->segonsDuracioBonusCubsIrrompiblesAfegit = kForever;
        cj->gc->segonsFrequenciaCubsAleatoris = kForever;
    }

    static std::vector<rg::GameObject*> Tagged(const char* tag) {
        return rg::CurrentScene().FindGameObjectsWithTag(tag);
    }
    static void Remove(rg::GameObject* o) {
        o->SetActive(false);
        rg::Destroy(o);
    }
    static float Centre(int i) { return static_cast<float>(i) - 4.5f; }
    static bool Inner(int c, int r) { return c >= 3 && c <= 6 && r >= 3 && r <= 6; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(kFrame);
    }

    // One cube on every listed cell, then a frame so the next level sees them.
    void Level(const std::vector<std::pair<int, int>>& cells) {
        for (auto [c, r] : cells) cj->gc->CrearCub(Centre(c), Centre(r), cj->gc->matCub, false);
        Frames(1);
    }

    void Balls(int n) {
        while (static_cast<int>(Tagged(Tags::Bola).size()) < n) {
            cj->MultiplicarBola(*Tagged(Tags::Bola).front());
            Frames(1);
        }
    }

    // Between timed frames: the speed held at its start, three pickups, debris in flight, and
    // nothing that would change the board (random pickups of other kinds are taken away).
    void Tend(int pickups, bool debris) {
        cj->VelocitatBola(300);
        int mine = 0;
        for (rg::GameObject* p : Tagged(Tags::GameobjectBonus)) {
            if (p->GetComponent<GameobjectBonus>()->enumBonus == Bonuses::Bonus::CubsIrrompibles) ++mine;
            else Remove(p);
        }
        std::uniform_real_distribution<float> inner(-1.5f, 1.5f);
        for (; mine < pickups; ++mine)
            cj->PosarBonus(Bonuses::Bonus::CubsIrrompibles, {inner(random), 0.5f, inner(random)});
        if (debris && frame % 9 == 0) {  // one break every 9 frames keeps about four in flight
            std::uniform_int_distribution<int> cell(0, 9);
            rg::GameObject* d = rg::Instantiate(*cj->trossosCub, cj->recipientTrossos);
            d->transform.SetPosition({Centre(cell(random)), 0.5f, Centre(cell(random))});
            auto* t = d->GetComponent<TrossosObjecte>();
            t->material = cj->gc->matCubAleatori;
            t->tipus = TrossosObjecte::TipusObjecte::Cub;
        }
        ++frame;
    }
};

void TimedFrames(benchmark::State& state, Play& play, int pickups, bool debris) {
    std::vector<double> ms;
    for (auto _ : state) {
        play.Tend(pickups, debris);
        const auto t0 = std::chrono::steady_clock::now();
        play.runtime->Frame(kFrame);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        ms.push_back(s * 1000);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["p95_ms"] = ms.empty() ? 0 : ms[ms.size() * 95 / 100];
    state.counters["cubes"] = static_cast<double>(Play::Tagged(Tags::Cub).size());
    state.counters["balls"] = static_cast<double>(Play::Tagged(Tags::Bola).size());
    state.counters["debris"] = static_cast<double>(rg::CurrentScene().FindObjectsOfType<TrossosObjecte>().size());
}

// Locked cubes on every cell but the middle 4 x 4 (84), `stacked` loose cubes on top of them,
// three balls and three pickups in the middle, debris breaking all the time.
void BM_FieldBusyBoardFrame(benchmark::State& state) {
    Play play;
    std::vector<std::pair<int, int>> outer;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r)
            if (!Play::Inner(c, r)) outer.emplace_back(c, r);
    play.Level(outer);
    std::shuffle(outer.begin(), outer.end(), play.random);
    const auto stacked = static_cast<size_t>(state.range(0));
    for (size_t placed = 0; placed < stacked; placed += outer.size())
        play.Level({outer.begin(), outer.begin() + static_cast<long>(std::min(outer.size(), stacked - placed))});
    play.Balls(3);
    play.Frames(300);  // settled
    TimedFrames(state, play, 3, true);
}
BENCHMARK(BM_FieldBusyBoardFrame)->Arg(40)->Arg(106)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every column as high as the game builds it. Arg 0: the ball is taken off the board once it is
// full (the count of balls stays 1, so play goes on); arg 1: the ball stays, trapped in its cell
// under a column of 15 loose cubes that rest on it.
void BM_FieldFullBoardFrame(benchmark::State& state) {
    Play play;
    std::vector<std::pair<int, int>> all;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r) all.emplace_back(c, r);
    for (int level = 0; level < 16; ++level) play.Level(all);
    if (state.range(0) == 0) Play::Tagged(Tags::Bola).front()->SetActive(false);
    play.Frames(600);  // the stacks take about 4 s to come to rest
    TimedFrames(state, play, 0, false);
}
BENCHMARK(BM_FieldFullBoardFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The occupancy search of one column: empty (one box query) and full (seventeen).
void BM_FieldOccupancyQuery(benchmark::State& state) {
    Play play;
    const bool full = state.range(0) != 0;
    if (full)
        for (int level = 0; level < 16; ++level) play.Level({{0, 0}});
    play.Frames(60);
    const glm::vec3 cell{Play::Centre(0), 0.5f, Play::Centre(0)};
    float y = 0;
    for (auto _ : state) {
        y += play.cj->gc->TrobarAltDisponible(cell).y;
        benchmark::DoNotOptimize(y);
    }
    state.counters["level"] = play.cj->gc->TrobarAltDisponible(cell).y;
}
BENCHMARK(BM_FieldOccupancyQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FieldCheckBox(benchmark::State& state) {
    Play play;
    play.Level({{5, 5}});
    play.Frames(10);
    bool hit = false;
    for (auto _ : state) {
        hit ^= rg::Physics::CheckBox({0.5f, 0.5f, 0.5f}, {0.4f, 0.4f, 0.4f});
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_FieldCheckBox)->Unit(benchmark::kMicrosecond);

}  // namespace
