#pragma once
// The real scene "Game" seen from the board: quick access to the play-field components, a
// probe that logs every cube made from the cube template, and helpers that aim the ball and
// hand it pickups.
#include <algorithm>
#include <cmath>
#include <vector>

#include "GameFixture.h"
#include "field/Bola.h"
#include "field/Bonuses.h"
#include "field/Cub.h"
#include "field/GameobjectBonus.h"
#include "field/GestionarCubs.h"
#include "field/TrossosObjecte.h"
#include "platform/Facades.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "screen/DadesPantalla.h"

// Rides on the cube template: every copy logs its start, its first touch by a ball and its end.
class CubProbe : public rg::ComponentOf<CubProbe> {
public:
    struct Record {
        uint64_t id = 0;
        glm::vec3 startPosition{0.0f};
        rg::MaterialPtr material;
        double startTime = -1, touchTime = -1, destroyTime = -1;
    };
    static std::vector<Record>& Log() {
        static std::vector<Record> log;
        return log;
    }
    static Record* Find(uint64_t id) {
        for (Record& r : Log())
            if (r.id == id) return &r;
        return nullptr;
    }

    void Start() override {
        const auto* renderer = gameObject().GetComponent<rg::Renderer>();
        Log().push_back(
            {gameObject().Id(), transform().Position(), renderer ? renderer->material : nullptr, rg::Time::time()});
    }
    void OnTriggerEnter(rg::GameObject& other) override {
        Record* r = Find(gameObject().Id());
        if (r && r->touchTime < 0 && other.tag == Tags::Bola) r->touchTime = rg::Time::time();
    }
    void OnDestroy() override {
        if (Record* r = Find(gameObject().Id())) r->destroyTime = rg::Time::time();
    }
};

class FieldScene : public GameFixture {
protected:
    static constexpr float kDt = 1.0f / 60;
    float frameDt = kDt;  // of the frames the helpers run
    void Step(int n = 1) { Frames(n, frameDt); }

    // Starts a scene and runs its first frame; in play the two opening pickups are removed.
    void StartField(const std::string& mode = "joc", uint64_t seed = 1, bool vibration = false) {
        CubProbe::Log().clear();
        Start(mode, vibration ? R"({"NoEsLaPrimeraPartida":1,"Vibracio":1})" : R"({"NoEsLaPrimeraPartida":1})", "en",
              seed);
        gc().cub->AddComponent<CubProbe>();
        Frames(1);
        RemovePickups();
    }

    GestionarCubs& gc() { return *cj().gc; }
    Bonuses& bs() { return *cj().bs; }
    DadesPantalla& dp() { return *cj().dp; }

    std::vector<rg::GameObject*> Tagged(const char* tag) { return rg::CurrentScene().FindGameObjectsWithTag(tag); }
    rg::GameObject& Ball() { return *rg::CurrentScene().FindWithTag(Tags::Bola); }
    rg::Rigidbody& Body(rg::GameObject& o) { return *o.GetComponent<rg::Rigidbody>(); }
    std::vector<TrossosObjecte*> Debris() { return rg::CurrentScene().FindObjectsOfType<TrossosObjecte>(); }
    float Speed() { return static_cast<float>(cj().velocitatBola) / 100.0f; }

    // Takes every pickup off the board before the next physics step.
    void RemovePickups(const rg::GameObject* keep = nullptr) {
        for (rg::GameObject* p : Tagged(Tags::GameobjectBonus))
            if (p != keep) {
                p->SetActive(false);
                rg::Destroy(p);
            }
    }

    void AimBall(float x, float z, float vx, float vz) {
        rg::GameObject& ball = Ball();
        ball.transform.SetPosition({x, ball.transform.Position().y, z});
        Body(ball).velocity = {vx, 0, vz};
    }

    // A pickup of that kind placed on the ball, taken at the next frame's physics step.
    rg::GameObject* HandPickup(Bonuses::Bonus kind) {
        const glm::vec3 p = Ball().transform.Position();
        rg::GameObject* pickup = cj().PosarBonus(kind, {p.x, 0.5f, p.z});
        Step();
        return pickup;
    }

    // Runs frames until the predicate holds (checked after each frame); false when it never did.
    template <class Pred>
    bool RunUntil(Pred pred, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            Step();
            if (pred()) return true;
        }
        return false;
    }

    // Cells of the board: (c, r) from a centre position.
    static int Cell(float v) { return static_cast<int>(std::lround(v + 4.5f)); }
    static bool InOuterRing(const glm::vec3& p) {
        const int c = Cell(p.x), r = Cell(p.z);
        return c == 0 || c == 9 || r == 0 || r == 9;
    }
    static bool InTwoOuterRings(const glm::vec3& p) {
        auto edge = [](int v) { return v <= 1 || v >= 8; };
        return edge(Cell(p.x)) || edge(Cell(p.z));
    }
};
