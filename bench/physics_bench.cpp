// Cost of the physics world per 1/60 s frame on boards like the game's, and of one occupancy
// query. Balls and pickups are set back to their speed every frame, as their components do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/Facades.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

constexpr float kFrame = 1.0f / 60;

struct Board {
    rg::Scene scene;
    std::unique_ptr<rg::PhysicsWorld> world = rg::MakeBulletPhysics();
    rg::GameObject* cubes = nullptr;
    std::vector<std::pair<rg::Rigidbody*, float>> movers;  // body and its speed
    std::mt19937 random{7};
    int contacts = 0;

    Board() {
        rg::Scene::SetCurrent(&scene);
        world->Bind(scene);
        const struct {
            glm::vec3 pos, size;
            bool trigger;
        } frame[] = {
            {{0, 0.5f, 5.25f}, {11, 1, 0.5f}, false}, {{0, 0.5f, -5.25f}, {11, 1, 0.5f}, false},
            {{5.25f, 0.5f, 0}, {0.5f, 1, 10}, false}, {{-5.25f, 0.5f, 0}, {0.5f, 1, 10}, false},
            {{0, 0.5f, 7}, {16, 2, 2}, true},         {{0, 0.5f, -7}, {16, 2, 2}, true},
            {{7, 0.5f, 0}, {2, 2, 12}, true},         {{-7, 0.5f, 0}, {2, 2, 12}, true},
        };
        for (const auto& f : frame) {
            rg::GameObject& o = scene.CreateObject(f.trigger ? "ColliderJoc" : "Paret");
            o.transform.localPosition = f.pos;
            o.transform.localScale = f.size;
            o.AddComponent<rg::BoxCollider>().isTrigger = f.trigger;
        }
        cubes = &scene.CreateObject("Cubs");
    }
    ~Board() { rg::Scene::SetCurrent(nullptr); }

    // A locked cube is kinematic in the game; `fixed` makes it a static collider instead.
    void Cube(int c, int r, int level, bool locked, bool fixed = false) {
        rg::GameObject& o = scene.CreateObject("Cub", cubes);
        o.transform.localPosition = {c - 4.5f, level + 0.5f, r - 4.5f};
        if (!fixed) {
            rg::Rigidbody& rb = o.AddComponent<rg::Rigidbody>();
            rb.isKinematic = locked;
            rb.constraints =
                locked ? rg::FreezePositionY : rg::FreezePositionX | rg::FreezePositionZ | rg::FreezeRotation;
        }
        o.AddComponent<rg::BoxCollider>();
    }
    void Mover(float x, float z, float scale, float speed) {
        rg::GameObject& o = scene.CreateObject("Bola");
        o.transform.localPosition = {x, 0.25f, z};
        o.transform.localScale = glm::vec3(scale);
        rg::Rigidbody& rb = o.AddComponent<rg::Rigidbody>();
        rb.useGravity = false;
        rb.constraints = rg::FreezePositionY | rg::FreezeRotation;
        rb.continuousCollision = true;
        std::uniform_real_distribution<float> angle(0, 6.2831853f);
        const float a = angle(random);
        rb.velocity = speed * glm::vec3(std::cos(a), 0, std::sin(a));
        o.AddComponent<rg::SphereCollider>();
        movers.emplace_back(&rb, speed);
    }
    void Frame() {
        world->Simulate(scene, kFrame, [this](rg::GameObject&, rg::GameObject&) { ++contacts; });
        for (auto [rb, speed] : movers)
            if (glm::length(rb->velocity) > 0) rb->velocity = glm::normalize(rb->velocity) * speed;
    }
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) Frame();
    }
};

// 150 cubes that do not move (the two outer rings at levels 0.5 and 1.5, and 22 inner cells at
// 0.5), 40 loose cubes stacked on the ring at 2.5, 3 balls and 3 pickups in the free middle.
void BuildBusyBoard(Board& board, float ballSpeed, bool fixedAsStatic) {
    std::vector<std::pair<int, int>> ring, inner;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r) (c < 2 || c > 7 || r < 2 || r > 7 ? ring : inner).emplace_back(c, r);
    for (auto [c, r] : ring) {
        board.Cube(c, r, 0, true, fixedAsStatic);
        board.Cube(c, r, 1, true, fixedAsStatic);
    }
    std::shuffle(inner.begin(), inner.end(), board.random);
    for (int i = 0; i < 22; ++i) board.Cube(inner[i].first, inner[i].second, 0, true, fixedAsStatic);
    for (int i = 0; i < 40; ++i) board.Cube(ring[i].first, ring[i].second, 2, false);
    for (int i = 22; i < 25; ++i) board.Mover(inner[i].first - 4.5f, inner[i].second - 4.5f, 0.5f, ballSpeed);
    for (int i = 25; i < 28; ++i) board.Mover(inner[i].first - 4.5f, inner[i].second - 4.5f, 0.5f, 2.5f);
}

// Args: ball speed in board units per second; 1 when the unmoving cubes are static colliders.
void BM_BusyBoardFrame(benchmark::State& state) {
    Board board;
    BuildBusyBoard(board, static_cast<float>(state.range(0)), state.range(1) != 0);
    board.Run(4);  // loose cubes settle and fall asleep
    for (auto _ : state) board.Frame();
    state.counters["contacts/s"] = benchmark::Counter(board.contacts, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BusyBoardFrame)
    ->ArgNames({"speed", "static"})
    ->Args({3, 0})
    ->Args({60, 0})
    ->Args({3, 1})
    ->Args({60, 1})
    ->Unit(benchmark::kMicrosecond);

// 100 columns of 16 cubes: the bottom one locked, 15 loose above it.
void BuildFullBoard(Board& board) {
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r)
            for (int level = 0; level < 16; ++level) board.Cube(c, r, level, level == 0);
}

// The first second after the whole board was placed, while the stacks settle.
void BM_FullBoardSettling(benchmark::State& state) {
    std::unique_ptr<Board> board;
    int frame = 60;
    for (auto _ : state) {
        if (frame == 60) {
            state.PauseTiming();
            board.reset();
            board = std::make_unique<Board>();
            BuildFullBoard(*board);
            frame = 0;
            state.ResumeTiming();
        }
        board->Frame();
        ++frame;
    }
}
BENCHMARK(BM_FullBoardSettling)->Unit(benchmark::kMicrosecond);

void BM_FullBoardAsleep(benchmark::State& state) {
    Board board;
    BuildFullBoard(board);
    board.Run(5);
    for (auto _ : state) board.Frame();
}
BENCHMARK(BM_FullBoardAsleep)->Unit(benchmark::kMicrosecond);

// One 0.4 half-extent box query in a busy column, and the same right after a cube was made
// (the query first takes up the new object).
void BM_CheckBox(benchmark::State& state) {
    Board board;
    BuildBusyBoard(board, 3, false);
    board.Run(1);
    const glm::vec3 cell(-4.5f, 1.5f, -4.5f);
    for (auto _ : state) benchmark::DoNotOptimize(board.world->CheckBox(cell, glm::vec3(0.4f)));
}
BENCHMARK(BM_CheckBox)->Unit(benchmark::kMicrosecond);

void BM_CheckBoxAfterNewCube(benchmark::State& state) {
    Board board;
    BuildBusyBoard(board, 3, false);
    board.Run(1);
    const glm::vec3 cell(0.5f, 0.5f, 0.5f);
    for (auto _ : state) {
        state.PauseTiming();
        board.Cube(5, 5, 0, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(board.world->CheckBox(cell, glm::vec3(0.4f)));
        state.PauseTiming();
        rg::GameObject* cube = board.scene.Objects().back().get();
        board.scene.Destroy(cube);
        board.scene.EndOfFrame();
        board.world->Simulate(board.scene, 0, [](rg::GameObject&, rg::GameObject&) {});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CheckBoxAfterNewCube)->Unit(benchmark::kMicrosecond);

// The scene walk alone: a paused frame on the busy and on the full board.
void BM_SyncOnly(benchmark::State& state) {
    Board board;
    if (state.range(0)) BuildFullBoard(board);
    else BuildBusyBoard(board, 3, false);
    board.Run(5);
    for (auto _ : state) board.world->Simulate(board.scene, 0, [](rg::GameObject&, rg::GameObject&) {});
}
BENCHMARK(BM_SyncOnly)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
