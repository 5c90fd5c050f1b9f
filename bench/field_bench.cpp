// Cost of one 1/60 s frame of the real scene in play (all game logic and physics) on boards
// full of play, and of one occupancy query. Every frame is timed alone; the median is reported
// beside the mean. The walls and the unbreakable cubes are kept on so the board stays as built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>

#include "BenchRuntime.h"
#include "app/runtime/GameRuntime.h"
#include "field/Bonuses.h"
#include "field/GameobjectBonus.h"
#include "field/GestionarCubs.h"
#include "field/TrossosObjecte.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/Facades.h"
#include "platform/core/Scene.h"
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

// Locked cubes on every cell but the middle 4 x 4 (84), `stacked` loose cubes on top of them and
// three balls, settled.
void BuildBusyBoard(Play& play, size_t stacked) {
    std::vector<std::pair<int, int>> outer;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r)
            if (!Play::Inner(c, r)) outer.emplace_back(c, r);
    play.Level(outer);
    std::shuffle(outer.begin(), outer.end(), play.random);
    for (size_t placed = 0; placed < stacked; placed += outer.size())
        play.Level({outer.begin(), outer.begin() + static_cast<long>(std::min(outer.size(), stacked - placed))});
    play.Balls(3);
    play.Frames(300);  // settled
}

// The busy board with three pickups in the middle and debris breaking all the time.
void BM_FieldBusyBoardFrame(benchmark::State& state) {
    Play play;
    BuildBusyBoard(play, static_cast<size_t>(state.range(0)));
    TimedFrames(state, play, 3, true);
}
BENCHMARK(BM_FieldBusyBoardFrame)->Arg(40)->Arg(106)->UseManualTime()->Unit(benchmark::kMillisecond);

// The settled busy board's bodies (with three pickups, no debris) copied into a world of Bullet's
// own parts, as an application would set it up with no engine around it: the same boxes and
// spheres, masses, velocities, gravity, axis locks, restitution and friction, stepped at the
// engine's fixed step, two steps a frame. What BM_FieldBusyBoardFrame, a whole frame of the game,
// is held against.
class RawBulletBoard {
public:
    explicit RawBulletBoard(const rg::Scene& scene) {
        world_.setGravity({0, -9.81f, 0});
        for (const rg::GameObject* o : scene.ObjectsWith(rg::TraitPhysical)) Add(*o);
    }
    ~RawBulletBoard() {
        for (auto& b : bodies_) world_.removeRigidBody(b.object.get());
    }
    RawBulletBoard(const RawBulletBoard&) = delete;
    RawBulletBoard& operator=(const RawBulletBoard&) = delete;

    void Frame() { world_.stepSimulation(kFrame, 2, 1.0f / 120); }
    size_t Dynamic() const { return dynamic_; }
    size_t Fixed() const { return bodies_.size() - dynamic_; }
    size_t Awake() const {
        return static_cast<size_t>(std::count_if(bodies_.begin(), bodies_.end(), [](const Body& b) {
            return !b.object->isStaticOrKinematicObject() && b.object->isActive();
        }));
    }

private:
    struct Body {
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btRigidBody> object;
    };
    static btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
    static btVector3 Axes(unsigned constraints, unsigned x, unsigned y, unsigned z) {
        return {constraints & x ? 0.0f : 1.0f, constraints & y ? 0.0f : 1.0f, constraints & z ? 0.0f : 1.0f};
    }

    void Add(const rg::GameObject& o) {
        if (!o.ActiveInHierarchy() || o.IsBeingDestroyed()) return;
        const glm::vec3 scale = glm::abs(o.transform.LossyScale());
        if (scale.x == 0 || scale.y == 0 || scale.z == 0) return;
        Body b;
        bool trigger = false;
        for (const auto& c : o.Components()) {
            if (!c->enabled || b.shape) continue;
            if (const auto* box = c->As<rg::BoxCollider>())
                b.shape = std::make_unique<btBoxShape>(Bt(glm::abs(box->size) * scale * 0.5f));
            else if (const auto* sphere = c->As<rg::SphereCollider>())
                b.shape = std::make_unique<btSphereShape>(sphere->radius * std::max({scale.x, scale.y, scale.z}));
            if (const auto* collider = c->As<rg::Collider>()) trigger = collider->isTrigger;
        }
        if (!b.shape) return;
        const glm::quat q = o.transform.Rotation();
        const btTransform pose(btQuaternion(q.x, q.y, q.z, q.w), Bt(o.transform.Position()));
        // Bodies that nothing but game code moves (static and kinematic ones) are Bullet's static
        // bodies: mass 0, asleep from the start.
        const auto* rb = o.GetComponent<rg::Rigidbody>();
        const bool dynamic = rb && !rb->isKinematic;
        const float mass = dynamic ? rb->mass : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (dynamic) b.shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.shape.get(), inertia);
        info.m_startWorldTransform = pose;
        info.m_restitution = dynamic ? rb->restitution : 1.0f;
        info.m_friction = dynamic ? rb->friction : 0.0f;
        auto body = std::make_unique<btRigidBody>(info);
        if (trigger) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (dynamic) {
            using namespace rg;
            body->setLinearFactor(Axes(rb->constraints, FreezePositionX, FreezePositionY, FreezePositionZ));
            body->setAngularFactor(Axes(rb->constraints, FreezeRotationX, FreezeRotationY, FreezeRotationZ));
            body->setLinearVelocity(Bt(rb->velocity) * body->getLinearFactor());
        }
        world_.addRigidBody(body.get());
        if (dynamic && !rb->useGravity) {
            body->setGravity({0, 0, 0});
            body->forceActivationState(DISABLE_DEACTIVATION);
        }
        dynamic_ += dynamic ? 1 : 0;
        b.object = std::move(body);
        bodies_.push_back(std::move(b));
    }

    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_{&configuration_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &configuration_};
    std::vector<Body> bodies_;
    size_t dynamic_ = 0;
};

void BM_RawBulletBusyBoardFrame(benchmark::State& state) {
    Play play;
    BuildBusyBoard(play, static_cast<size_t>(state.range(0)));
    play.Tend(3, false);
    play.Frames(1);
    RawBulletBoard raw(rg::CurrentScene());
    for (int i = 0; i < 60; ++i) raw.Frame();  // the copies settle into Bullet's own contacts
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        raw.Frame();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        ms.push_back(s * 1000);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["dynamic"] = static_cast<double>(raw.Dynamic());
    state.counters["fixed"] = static_cast<double>(raw.Fixed());
    state.counters["awake"] = static_cast<double>(raw.Awake());
}
BENCHMARK(BM_RawBulletBusyBoardFrame)->Arg(40)->Arg(106)->UseManualTime()->Unit(benchmark::kMillisecond);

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
