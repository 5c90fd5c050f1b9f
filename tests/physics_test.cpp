// The Bullet world as the play field uses it: clean bounces, contact begins, colliders that come
// and go, stacked cubes under gravity, no tunnelling at the game's speeds, and the occupancy query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "FreshContext.h"
#include "platform/Facades.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kBallRadius = 0.25f;  // sphere collider radius 0.5 at scale 0.5
constexpr float kBallY = 0.25f;

class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        rg::Scene::SetCurrent(&scene);
        world->Bind(scene);
    }
    void TearDown() override { rg::Scene::SetCurrent(nullptr); }

    rg::GameObject& Wall(const glm::vec3& position, const glm::vec3& size) {
        rg::GameObject& o = scene.CreateObject("Paret");
        o.transform.localPosition = position;
        o.transform.localScale = size;
        o.AddComponent<rg::BoxCollider>();
        return o;
    }
    rg::GameObject& Trigger(const glm::vec3& position, const glm::vec3& size) {
        rg::GameObject& o = Wall(position, size);
        o.name = "Trigger";
        o.GetComponent<rg::BoxCollider>()->isTrigger = true;
        return o;
    }
    rg::GameObject& Ball(const glm::vec3& position, const glm::vec3& velocity) {
        rg::GameObject& o = scene.CreateObject("Bola");
        o.transform.localPosition = position;
        o.transform.localScale = glm::vec3(0.5f);
        rg::Rigidbody& rb = o.AddComponent<rg::Rigidbody>();
        rb.useGravity = false;
        rb.constraints = rg::FreezePositionY | rg::FreezeRotation;
        rb.continuousCollision = true;
        rb.velocity = velocity;
        o.AddComponent<rg::SphereCollider>();
        return o;
    }
    // A cube as the cube manager makes it: dynamic under gravity, free to move only vertically.
    rg::GameObject& Cube(const glm::vec3& position, bool kinematic = false) {
        rg::GameObject& o = scene.CreateObject("Cub");
        o.transform.localPosition = position;
        rg::Rigidbody& rb = o.AddComponent<rg::Rigidbody>();
        rb.isKinematic = kinematic;
        rb.constraints =
            kinematic ? rg::FreezePositionY : rg::FreezePositionX | rg::FreezePositionZ | rg::FreezeRotation;
        o.AddComponent<rg::BoxCollider>();
        return o;
    }

    // Runs whole frames, keeping every contact pair reported (lower id first).
    void Run(float seconds, float frame = kFrame) {
        for (float t = 0; t < seconds; t += frame)
            world->Simulate(scene, frame,
                            [this](rg::GameObject& a, rg::GameObject& b) { contacts.emplace_back(&a, &b); });
    }
    int ContactsBetween(const rg::GameObject& a, const rg::GameObject& b) const {
        int n = 0;
        for (auto [x, y] : contacts)
            if ((x == &a && y == &b) || (x == &b && y == &a)) ++n;
        return n;
    }
    void DestroyNow(rg::GameObject& o) {
        scene.Destroy(&o);
        scene.EndOfFrame();
    }
    void DestroyAll() {
        for (const auto& o : scene.Objects()) scene.Destroy(o.get());
        scene.EndOfFrame();
    }
    static glm::vec3 Velocity(const rg::GameObject& o) { return o.GetComponent<rg::Rigidbody>()->velocity; }
    static glm::vec3 Position(const rg::GameObject& o) { return o.transform.Position(); }

    FreshContext fresh;
    rg::Scene scene;
    std::unique_ptr<rg::PhysicsWorld> world = rg::MakeBulletPhysics();
    std::vector<std::pair<rg::GameObject*, rg::GameObject*>> contacts;
};

// --- Bounces ------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, BouncesKeepSpeedAndMirrorTheDirection) {
    struct Case {
        const char* obstacle;
        float speed;
        float degrees;  // from the obstacle's normal
    };
    const Case cases[] = {{"wall", 3, 0},         {"wall", 3, 40},        {"wall", 20, 25},      {"static cube", 3, 0},
                          {"static cube", 6, 30}, {"locked cube", 3, 20}, {"locked cube", 12, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.obstacle) + " at " + std::to_string(c.speed) + " u/s, " + std::to_string(c.degrees) +
                     " deg");
        world->Clear();
        DestroyAll();

        // The obstacle's face is at x = 2; the ball starts at x = 0 heading +x.
        rg::GameObject* obstacle = nullptr;
        if (std::string(c.obstacle) == "wall") obstacle = &Wall({2.25f, 0.5f, 0}, {0.5f, 1, 11});
        else if (std::string(c.obstacle) == "static cube") obstacle = &Wall({2.5f, 0.5f, 0}, {1, 1, 1});
        else obstacle = &Cube({2.5f, 0.5f, 0}, true);
        const float a = glm::radians(c.degrees);
        const glm::vec3 v0 = c.speed * glm::vec3(std::cos(a), 0, std::sin(a));
        rg::GameObject& ball = Ball({0, kBallY, -v0.z / v0.x * (2 - kBallRadius)}, v0);  // aimed at (2, z = 0)
        Run(2.0f * (2 - kBallRadius) / v0.x);

        const glm::vec3 v = Velocity(ball);
        EXPECT_NEAR(glm::length(v), c.speed, c.speed * 0.01f);
        EXPECT_NEAR(v.x, -v0.x, c.speed * 0.01f);
        EXPECT_NEAR(v.z, v0.z, c.speed * 0.01f);
        EXPECT_LT(Position(ball).x, 2 - kBallRadius + 0.01f);
        EXPECT_FLOAT_EQ(Position(ball).y, kBallY);
        if (std::string(c.obstacle) == "locked cube") {
            EXPECT_EQ(Position(*obstacle), glm::vec3(2.5f, 0.5f, 0)) << "a kinematic body is not pushed";
        }
    }
}

// --- Contact begins -----------------------------------------------------------------------

TEST_F(PhysicsWorldTest, ContactBeginsAreReportedOncePerTouch) {
    // For 4 seconds a ball bounces between two walls, crossing a trigger half way.
    rg::GameObject& left = Wall({-2.25f, 0.5f, 0}, {0.5f, 1, 11});
    rg::GameObject& right = Wall({2.25f, 0.5f, 0}, {0.5f, 1, 11});
    rg::GameObject& trigger = Trigger({0, 0.5f, 0}, {0.5f, 2, 11});
    rg::GameObject& ball = Ball({-1, kBallY, 0}, {3, 0, 0});

    int bounces = 0;
    float lastVx = 3;
    for (int frame = 0; frame < 240; ++frame) {
        Run(kFrame);
        if ((Velocity(ball).x > 0) != (lastVx > 0)) ++bounces;
        lastVx = Velocity(ball).x;
    }
    // Wall faces at x = +-2, ball radius 0.25: touches at 0.92 s, then every 1.17 s.
    EXPECT_EQ(bounces, 3);
    EXPECT_EQ(ContactsBetween(ball, left) + ContactsBetween(ball, right), bounces);
    EXPECT_EQ(ContactsBetween(ball, trigger), 4);       // it crosses the middle at the start and after each bounce
    EXPECT_NEAR(std::abs(Velocity(ball).x), 3, 0.03f);  // the trigger did not slow it
}

TEST_F(PhysicsWorldTest, TouchingPairsAreReportedWithTheObjectsInvolved) {
    rg::GameObject& trigger = Trigger({0, 0.5f, 0}, {2, 2, 2});
    rg::GameObject& inside = Ball({0, kBallY, 0}, {0.1f, 0, 0});
    Wall({1, 0.5f, 0}, {1, 1, 1});  // overlaps the trigger: two colliders without a Rigidbody
    Cube({0, 0.5f, -1}, true);      // and a locked cube inside it, without touching the ball
    Run(kFrame);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(ContactsBetween(trigger, *contacts[1].second), 1) << "a kinematic body meets a static trigger";
    contacts.erase(contacts.begin() + 1);
    EXPECT_EQ(std::set<rg::GameObject*>({contacts[0].first, contacts[0].second}),
              std::set<rg::GameObject*>({&trigger, &inside}));
    Run(0.5f);
    EXPECT_EQ(contacts.size(), 1u) << "a lasting overlap begins once";
}

// A locked body long at rest, then moved by game code: it meets the static trigger it lands in
// once, and what rested on it comes down.
TEST_F(PhysicsWorldTest, KinematicBodyMovedByGameCodeMeetsTriggersAndDropsWhatRestedOnIt) {
    rg::GameObject& trigger = Trigger({4.5f, 0.5f, 0.5f}, glm::vec3(1));
    rg::GameObject& base = Cube({0.5f, 0.5f, 0.5f}, true);
    rg::GameObject& top = Cube({0.5f, 1.5f, 0.5f});
    Run(2);
    EXPECT_NEAR(Position(top).y, 1.5f, 0.02f);
    EXPECT_EQ(ContactsBetween(base, trigger), 0);

    base.transform.localPosition = {4.5f, 0.5f, 0.5f};
    Run(1);
    EXPECT_EQ(ContactsBetween(base, trigger), 1);
    EXPECT_LT(Position(top).y, 0.5f) << "fell when its support went";
    Run(1);
    EXPECT_EQ(ContactsBetween(base, trigger), 1) << "a lasting overlap begins once";
}

// The engine hands each contact begin to the components of both objects.
class ContactProbe : public rg::ComponentOf<ContactProbe> {
public:
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(rg::GameObject& other) override { log->push_back(gameObject().name + "<-" + other.name); }
};

TEST(PhysicsEngineTest, ContactBeginsReachBothObjectsThroughTheEngineFrame) {
    FreshContext fresh;
    rg::Engine engine(fresh.context, rg::MakeBulletPhysics());
    rg::Scene& scene = engine.GetScene();
    std::vector<std::string> log;
    auto make = [&](const char* name, const glm::vec3& position, const glm::vec3& scale) -> rg::GameObject& {
        rg::GameObject& o = scene.CreateObject(name);
        o.transform.localPosition = position;
        o.transform.localScale = scale;
        o.AddComponent<ContactProbe>().log = &log;
        return o;
    };
    rg::GameObject& ball = make("ball", {0, kBallY, 0}, glm::vec3(0.5f));
    rg::Rigidbody& rb = ball.AddComponent<rg::Rigidbody>();
    rb.useGravity = false;
    rb.constraints = rg::FreezePositionY | rg::FreezeRotation;
    rb.velocity = {6, 0, 0};
    ball.AddComponent<rg::SphereCollider>();
    make("trigger", {1.5f, 0.5f, 0}, {0.5f, 2, 2}).AddComponent<rg::BoxCollider>().isTrigger = true;
    make("wall", {3.25f, 0.5f, 0}, {0.5f, 1, 4}).AddComponent<rg::BoxCollider>();
    scene.AwakeAll();

    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);
    // Out through the trigger, off the wall, back through the trigger.
    EXPECT_EQ(log, (std::vector<std::string>{"ball<-trigger", "trigger<-ball", "ball<-wall", "wall<-ball",
                                             "ball<-trigger", "trigger<-ball"}));

    log.clear();
    rg::Time::SetTimeScale(0);
    const glm::vec3 held = ball.transform.Position();
    for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
    EXPECT_EQ(ball.transform.Position(), held) << "no steps while time stands still";
    EXPECT_TRUE(log.empty());
    rg::Time::SetTimeScale(1);
}

// --- Colliders that take no part ----------------------------------------------------------

TEST_F(PhysicsWorldTest, HiddenInactiveDisabledOrDestroyedCollidersTakeNoPart) {
    enum class Off { ScaleZero, ParentScaleZero, Inactive, ParentInactive, ColliderDisabled, Destroyed };
    for (Off off : {Off::ScaleZero, Off::ParentScaleZero, Off::Inactive, Off::ParentInactive, Off::ColliderDisabled,
                    Off::Destroyed}) {
        SCOPED_TRACE(static_cast<int>(off));
        world->Clear();
        DestroyAll();
        contacts.clear();

        rg::GameObject& holder = scene.CreateObject("holder");
        rg::GameObject& cube = Cube({2.5f, 0.5f, 0}, true);
        cube.transform.SetParent(&holder);
        rg::GameObject& ball = Ball({0, kBallY, 0}, {6, 0, 0});
        Run(kFrame);  // the cube has been in the world
        EXPECT_TRUE(world->CheckBox({2.5f, 0.5f, 0}, glm::vec3(0.4f)));
        switch (off) {
            case Off::ScaleZero: cube.transform.localScale = glm::vec3(0); break;
            case Off::ParentScaleZero: holder.transform.localScale = glm::vec3(0); break;
            case Off::Inactive: cube.SetActive(false); break;
            case Off::ParentInactive: holder.SetActive(false); break;
            case Off::ColliderDisabled: cube.GetComponent<rg::BoxCollider>()->enabled = false; break;
            case Off::Destroyed: DestroyNow(cube); break;
        }
        Run(1);
        EXPECT_GT(Position(ball).x, 3) << "the ball went through";
        EXPECT_EQ(ContactsBetween(ball, cube), 0);
        EXPECT_FALSE(world->CheckBox({2.5f, 0.5f, 0}, glm::vec3(0.4f)));
    }
}

TEST_F(PhysicsWorldTest, ColliderSwitchedBackOnAndScaleChangesAreTakenUp) {
    rg::GameObject& ball = Ball({0, kBallY, 0}, {0, 0, 0});
    rg::BoxCollider& wall = *Wall({2, 0.5f, 0}, {0.5f, 1, 5}).GetComponent<rg::BoxCollider>();
    wall.enabled = false;
    Run(kFrame);
    EXPECT_FALSE(world->CheckBox({2, 0.5f, 0}, glm::vec3(0.2f)));
    wall.enabled = true;
    Run(kFrame);
    EXPECT_TRUE(world->CheckBox({2, 0.5f, 0}, glm::vec3(0.2f)));

    // The ball grows to scale 1 (radius 0.5) and back to 0.5 (radius 0.25).
    const glm::vec3 probe(0.4f, kBallY, 0);
    EXPECT_FALSE(world->CheckBox(probe, glm::vec3(0.05f)));
    ball.transform.localScale = glm::vec3(1);
    Run(kFrame);
    EXPECT_TRUE(world->CheckBox(probe, glm::vec3(0.05f)));
    ball.transform.localScale = glm::vec3(0.5f);
    Run(kFrame);
    EXPECT_FALSE(world->CheckBox(probe, glm::vec3(0.05f)));
}

// --- External changes ---------------------------------------------------------------------

TEST_F(PhysicsWorldTest, TeleportsVelocitiesAndFlagsSetByGameCodeAreTakenUp) {
    rg::GameObject& ball = Ball({0, kBallY, 0}, {3, 0, 0});
    Run(0.5f);
    EXPECT_NEAR(Position(ball).x, 1.5f, 0.02f);

    ball.transform.SetPosition({-3, kBallY, 1});
    ball.GetComponent<rg::Rigidbody>()->velocity = {0, 0, -2};
    Run(0.5f);
    EXPECT_NEAR(Position(ball).x, -3, 1e-4f);
    EXPECT_NEAR(Position(ball).z, 0, 0.02f);

    // Locked where it is: a kinematic body keeps its place whatever its velocity says.
    ball.GetComponent<rg::Rigidbody>()->isKinematic = true;
    Run(0.5f);
    EXPECT_NEAR(Position(ball).z, 0, 0.02f);
    ball.GetComponent<rg::Rigidbody>()->isKinematic = false;
    ball.GetComponent<rg::Rigidbody>()->velocity = {0, 0, 2};
    Run(0.5f);
    EXPECT_NEAR(Position(ball).z, 1, 0.03f);

    // Freezing only y lets a vertical velocity do nothing.
    ball.GetComponent<rg::Rigidbody>()->velocity = {0, 5, 0};
    Run(0.5f);
    EXPECT_FLOAT_EQ(Position(ball).y, kBallY);
}

// Game code writing the pose and velocity it wrote before, after physics moved the body since.
TEST_F(PhysicsWorldTest, AWriteOfThePoseSetLastStillReachesTheMovedBody) {
    rg::GameObject& ball = Ball({0, kBallY, 0}, {3, 0, 0});
    for (int frame = 0; frame < 3; ++frame) {
        ball.transform.SetPosition({0, kBallY, 0});
        ball.GetComponent<rg::Rigidbody>()->velocity = {3, 0, 0};
        Run(kFrame);
        EXPECT_NEAR(Position(ball).x, 3 * kFrame, 1e-4f) << "frame " << frame;
    }
}

TEST_F(PhysicsWorldTest, ChangesMadeByContactHandlersCountFromTheNextStep) {
    // One long frame of six steps: the handler turns the ball back as it meets the trigger.
    Trigger({0.5f, 0.5f, 0}, {0.2f, 1, 2});
    rg::GameObject& ball = Ball({0, kBallY, 0}, {6, 0, 0});
    int handled = 0;
    world->Simulate(scene, 0.05f, [&](rg::GameObject&, rg::GameObject&) {
        ++handled;
        ball.GetComponent<rg::Rigidbody>()->velocity = {-6, 0, 0};
    });
    EXPECT_EQ(handled, 1);
    EXPECT_FLOAT_EQ(Velocity(ball).x, -6);
    EXPECT_LT(Position(ball).x, 0.2f);
}

// --- Stacked cubes ------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, StackedCubeRestsOnTheOneBelowAndFallsWhenItGoes) {
    rg::GameObject& base = Cube({0.5f, 0.5f, 0.5f}, true);
    rg::GameObject& top = Cube({0.5f, 3.5f, 0.5f});  // dropped from two units above its rest
    Run(4);
    EXPECT_NEAR(Position(top).y, 1.5f, 0.02f) << "landed without bouncing away";
    EXPECT_NEAR(Velocity(top).y, 0, 0.05f);
    EXPECT_FLOAT_EQ(Position(top).x, 0.5f);
    EXPECT_TRUE(world->CheckBox({0.5f, 1.5f, 0.5f}, glm::vec3(0.4f)));
    EXPECT_FALSE(world->CheckBox({0.5f, 2.5f, 0.5f}, glm::vec3(0.4f)));

    // Asleep by now; the support going away must wake it. Stop it at the board level as Cub does.
    DestroyNow(base);
    for (int frame = 0; frame < 120 && Position(top).y > 0.5f; ++frame) Run(kFrame);
    EXPECT_LE(Position(top).y, 0.5f);
    EXPECT_GT(Position(top).y, 0.3f);
}

// Landing pushes a cube out of the one below without throwing it up again.
TEST_F(PhysicsWorldTest, DroppedCubeLandsWithoutHopping) {
    Cube({0.5f, 0.5f, 0.5f}, true);
    rg::GameObject& top = Cube({0.5f, 3.5f, 0.5f});
    bool landed = false;
    float highest = 0;
    for (int frame = 0; frame < 120; ++frame) {
        Run(kFrame);
        landed = landed || Position(top).y < 1.6f;
        if (landed) highest = std::max(highest, Position(top).y);
    }
    ASSERT_TRUE(landed);
    EXPECT_LT(highest, 1.51f);
    EXPECT_NEAR(Position(top).y, 1.5f, 0.01f);
}

TEST_F(PhysicsWorldTest, ColumnOfDynamicCubesSettles) {
    Cube({0.5f, 0.5f, 0.5f}, true);
    std::vector<rg::GameObject*> column;
    for (int level = 1; level < 16; ++level) column.push_back(&Cube({0.5f, level + 0.5f, 0.5f}));
    Run(4);
    for (size_t i = 0; i < column.size(); ++i) EXPECT_NEAR(Position(*column[i]).y, i + 1.5f, 0.03f) << i;
}

// A column standing on a locked cube whose second cube breaks: every cube above falls one level
// and lands on the one below without hopping up off it, and the column comes to rest.
TEST_F(PhysicsWorldTest, ColumnsWhoseSupportBreaksLandWithoutRebounding) {
    for (int height : {3, 6, 9, 12, 14, 16}) {
        SCOPED_TRACE("column of " + std::to_string(height));
        DestroyAll();
        Cube({0.5f, 0.5f, 0.5f}, true);
        rg::GameObject& support = Cube({0.5f, 1.5f, 0.5f}, true);
        std::vector<rg::GameObject*> falling;
        for (int level = 2; level < height; ++level) falling.push_back(&Cube({0.5f, level + 0.5f, 0.5f}));
        Run(3);  // settled and asleep
        DestroyNow(support);

        std::vector<float> rebound(falling.size(), 0.0f);
        std::vector<bool> landed(falling.size(), false);
        int settledAt = -1;
        for (int frame = 0; frame < 180; ++frame) {
            Run(kFrame);
            bool still = true;
            for (size_t i = 0; i < falling.size(); ++i) {
                const float rest = i + 1.5f;
                const float y = Position(*falling[i]).y;
                landed[i] = landed[i] || y < rest + 0.01f;
                if (landed[i]) rebound[i] = std::max(rebound[i], y - rest);
                still = still && std::abs(y - rest) < 0.02f && std::abs(Velocity(*falling[i]).y) < 0.05f;
            }
            if (still && settledAt < 0) settledAt = frame;
            if (!still) settledAt = -1;
        }
        for (size_t i = 0; i < falling.size(); ++i) {
            EXPECT_TRUE(landed[i]) << "cube " << i;
            EXPECT_LE(rebound[i], 0.03f) << "cube " << i;
        }
        EXPECT_GE(settledAt, 0) << "still moving after three seconds";
        EXPECT_LE(settledAt, 60) << "frames to come to rest";
        std::printf("column %d: highest rebound %.4f, at rest after %d frames\n", height,
                    *std::max_element(rebound.begin(), rebound.end()), settledAt);
    }
}

// Boxes that can turn rest on all of the face they stand on: one overhanging a ledge tips only
// once its centre is past the edge.
TEST_F(PhysicsWorldTest, TurningBoxOnALedgeTipsOnlyWithItsCentrePastTheEdge) {
    struct Case {
        float overhang;  // of the box's width, past the ledge's edge at x = 0
        bool tips;
    };
    for (const Case& c : {Case{0.3f, false}, Case{0.7f, true}}) {
        SCOPED_TRACE(c.overhang);
        world->Clear();
        DestroyAll();
        Wall({-2, 0.5f, 0}, {4, 1, 4});  // top at y = 1, edge at x = 0
        rg::GameObject& box = Cube({c.overhang - 0.5f, 1.5f, 0});
        box.GetComponent<rg::Rigidbody>()->constraints = rg::ConstraintNone;
        Run(2);
        const float tilt = glm::degrees(glm::angle(box.transform.Rotation()));
        if (c.tips) {
            EXPECT_GT(tilt, 30);
            EXPECT_LT(Position(box).y, 1.2f);
        } else {
            EXPECT_LT(tilt, 1);
            EXPECT_NEAR(Position(box).y, 1.5f, 0.02f);
        }
    }
}

// Frictionless and frictional boxes side by side on one floor: each slows by its own friction.
TEST_F(PhysicsWorldTest, FrictionSlowsOnlyTheBoxesThatHaveIt) {
    rg::GameObject& floor = Cube({0, -0.5f, 0}, true);
    floor.transform.localScale = {40, 1, 40};
    floor.GetComponent<rg::Rigidbody>()->friction = 1;
    std::vector<std::pair<rg::GameObject*, float>> boxes;
    for (int i = 0; i < 6; ++i) {
        rg::GameObject& box = Cube({0, 0.5f, 2.0f * i - 5});
        rg::Rigidbody& rb = *box.GetComponent<rg::Rigidbody>();
        rb.constraints = rg::FreezeRotation;
        rb.friction = i % 3 == 1 ? 0.5f : 0;
        rb.velocity = {2, 0, 0};
        boxes.emplace_back(&box, rb.friction);
    }
    Run(1);
    for (auto [box, friction] : boxes) {
        SCOPED_TRACE(Position(*box).z);
        if (friction > 0) {
            // 2 u/s lost at 0.5 g: stopped after 0.41 units.
            EXPECT_NEAR(Velocity(*box).x, 0, 0.05f);
            EXPECT_NEAR(Position(*box).x, 2 * 2 / (2 * 0.5f * 9.81f), 0.05f);
        } else {
            EXPECT_NEAR(Velocity(*box).x, 2, 1e-3f);
            EXPECT_NEAR(Position(*box).x, 2, 0.05f);
        }
        EXPECT_NEAR(Position(*box).y, 0.5f, 0.02f);
    }
}

// A body under a moved and turned parent is written back in the parent's frame; one under no
// parent right after it is written back as it is.
TEST_F(PhysicsWorldTest, FallingBodiesUnderMovedAndPlainParentsLandOnWhatIsBelow) {
    rg::GameObject& holder = scene.CreateObject("holder");
    holder.transform.localPosition = {2, 0, 0};
    holder.transform.Rotate({0, 1, 0}, 90);
    Cube({2.5f, 0.5f, 0.5f}, true);
    Cube({-2.5f, 0.5f, 0.5f}, true);
    rg::GameObject& held = Cube({0, 0, 0});
    held.transform.SetParent(&holder, false);
    held.transform.SetPosition({2.5f, 3.5f, 0.5f});
    rg::GameObject& plain = Cube({-2.5f, 3.5f, 0.5f});
    Run(3);
    EXPECT_NEAR(Position(held).x, 2.5f, 1e-4f);
    EXPECT_NEAR(Position(held).y, 1.5f, 0.02f);
    EXPECT_NEAR(Position(held).z, 0.5f, 1e-4f);
    EXPECT_NEAR(held.transform.localPosition.y, 1.5f, 0.02f);
    EXPECT_NEAR(held.transform.localPosition.x, -0.5f, 1e-4f) << "the parent's frame is turned";
    EXPECT_EQ(Position(plain).x, -2.5f);
    EXPECT_NEAR(Position(plain).y, 1.5f, 0.02f);
}

// --- No tunnelling ------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, FastBallsNeverPassThroughWallsOrCubes) {
    // A closed box of walls (0.5 thick) around a single cube; one ball at a time is fired at the
    // cube at each speed and angle and kept at its speed, as the ball component does, for 3 s.
    Wall({0, 0.5f, 5.25f}, {11, 1, 0.5f});
    Wall({0, 0.5f, -5.25f}, {11, 1, 0.5f});
    Wall({5.25f, 0.5f, 0}, {0.5f, 1, 10});
    Wall({-5.25f, 0.5f, 0}, {0.5f, 1, 10});
    Cube({0.5f, 0.5f, 0.5f}, true);
    // Depth of the ball into the cube (positive) and out of the walls' inner square.
    auto depth = [](const glm::vec3& p) {
        const glm::vec2 d = glm::max(glm::abs(glm::vec2(p.x, p.z) - glm::vec2(0.5f)) - glm::vec2(0.5f), glm::vec2(0));
        const float intoCube = kBallRadius - glm::length(d);
        const float intoWall = std::max(std::abs(p.x), std::abs(p.z)) - (5 - kBallRadius);
        return std::max(intoCube, intoWall);
    };
    for (float speed : {3.0f, 10.0f, 20.0f, 30.0f, 45.0f, 60.0f}) {
        for (int degrees = 7; degrees < 360; degrees += 30) {
            SCOPED_TRACE(std::to_string(speed) + " u/s at " + std::to_string(degrees) + " deg");
            const float a = glm::radians(static_cast<float>(degrees));
            const glm::vec3 dir(std::cos(a), 0, std::sin(a));
            rg::GameObject& ball = Ball(glm::vec3(0.5f, kBallY, 0.5f) - 3.0f * dir, speed * dir);
            for (int frame = 0; frame < 180; ++frame) {
                Run(kFrame);
                const float d = depth(Position(ball));
                // Touching, never through: in by a sixth of its radius at most.
                if (d > 0.04f) {
                    ADD_FAILURE() << "in by " << d << " at " << Position(ball).x << ", " << Position(ball).z
                                  << " in frame " << frame;
                    break;
                }
                rg::Rigidbody& rb = *ball.GetComponent<rg::Rigidbody>();
                if (glm::length(rb.velocity) > 0) rb.velocity = glm::normalize(rb.velocity) * speed;
            }
            DestroyNow(ball);
        }
    }
}

// --- Occupancy query ----------------------------------------------------------------------

TEST_F(PhysicsWorldTest, CheckBoxSeesWhatOccupiesACell) {
    const glm::vec3 h(0.4f);
    EXPECT_FALSE(world->CheckBox({0.5f, 0.5f, 0.5f}, h)) << "empty world";

    // Objects made in this frame are seen before any step.
    Cube({0.5f, 0.5f, 0.5f}, true);
    EXPECT_TRUE(world->CheckBox({0.5f, 0.5f, 0.5f}, h)) << "cube in the cell";
    EXPECT_FALSE(world->CheckBox({1.5f, 0.5f, 0.5f}, h)) << "neighbour cell";
    EXPECT_FALSE(world->CheckBox({0.5f, 0.5f, -0.5f}, h)) << "neighbour cell";
    EXPECT_FALSE(world->CheckBox({0.5f, 1.5f, 0.5f}, h)) << "resting on top only touches";
    Cube({0.5f, 1.5f, 0.5f});
    EXPECT_TRUE(world->CheckBox({0.5f, 1.5f, 0.5f}, h)) << "stacked the same frame";
    EXPECT_FALSE(world->CheckBox({0.5f, 2.5f, 0.5f}, h));

    // A ball passing through a cell, a trigger, and a ball just outside the box.
    Ball({-1.5f + 0.3f, kBallY, 0.5f}, {1, 0, 0});
    EXPECT_TRUE(world->CheckBox({-1.5f, 0.5f, 0.5f}, h)) << "ball passing through";
    EXPECT_FALSE(world->CheckBox({-1.5f, 1.5f, 0.5f}, h));
    Ball({-3.5f + 0.65f + 0.01f, kBallY, 0.5f}, {0, 0, 0});
    EXPECT_FALSE(world->CheckBox({-3.5f, 0.5f, 0.5f}, h)) << "ball just clear of the box";
    Trigger({3.5f, 0.5f, 3.5f}, glm::vec3(1));
    EXPECT_TRUE(world->CheckBox({3.5f, 0.5f, 3.5f}, h)) << "triggers count";

    // Objects moved into the cell in the same frame they were made.
    rg::GameObject& late = Cube({0, -20, 0}, true);
    EXPECT_FALSE(world->CheckBox({2.5f, 0.5f, 2.5f}, h));
    late.transform.localPosition = {2.5f, 0.5f, 2.5f};
    EXPECT_TRUE(world->CheckBox({2.5f, 0.5f, 2.5f}, h));

    Run(kFrame);
    EXPECT_TRUE(world->CheckBox({0.5f, 0.5f, 0.5f}, h));
    EXPECT_FALSE(world->CheckBox({0.5f, 0.5f, 0.5f}, glm::vec3(-1))) << "bad box";
}

TEST_F(PhysicsWorldTest, CheckBoxFollowsTurnedBoxesOffsetCollidersAndBouncedBalls) {
    const glm::vec3 h(0.4f);
    // A unit box turned 45 degrees about y reaches 0.71 from its centre along x.
    rg::GameObject& turned = Wall({2.5f, 0.5f, -2.5f}, glm::vec3(1));
    EXPECT_FALSE(world->CheckBox({3.5f, 0.5f, -2.5f}, h));
    turned.transform.Rotate({0, 1, 0}, 45);
    Run(kFrame);
    EXPECT_TRUE(world->CheckBox({3.5f, 0.5f, -2.5f}, h));
    EXPECT_FALSE(world->CheckBox({3.5f, 0.5f, -1.5f}, h));

    // A collider centred off its object, scaled with it.
    rg::GameObject& offset = scene.CreateObject("offset");
    offset.transform.localPosition = {-2.5f, 0.5f, -2.5f};
    offset.transform.localScale = glm::vec3(0.5f);
    offset.AddComponent<rg::SphereCollider>().center = {0, 0, 2};
    EXPECT_TRUE(world->CheckBox({-2.5f, 0.5f, -1.5f}, glm::vec3(0.1f)));
    EXPECT_FALSE(world->CheckBox({-2.5f, 0.5f, -2.5f}, h));

    // A fast ball is found where it is right after the step that bounced it off a wall.
    Wall({-2.25f, 0.5f, 2.5f}, {0.5f, 1, 2});
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        rg::GameObject& ball = Ball({-4.5f + 0.07f * k, kBallY, 2.5f}, {60, 0, 0});
        for (int frame = 0; frame < 10 && Velocity(ball).x > 0; ++frame) Run(kFrame);
        ASSERT_LT(Velocity(ball).x, 0);
        EXPECT_TRUE(world->CheckBox(Position(ball), glm::vec3(0.05f)));
        DestroyNow(ball);
    }
}

// --- Clear and rebuild --------------------------------------------------------------------

TEST_F(PhysicsWorldTest, ClearForgetsEverythingAndTheRebuiltSceneWorks) {
    Cube({0.5f, 0.5f, 0.5f}, true);
    Ball({-1, kBallY, 0.5f}, {3, 0, 0});
    Run(0.2f);
    world->Clear();
    EXPECT_FALSE(world->CheckBox({5.5f, 0.5f, 0.5f}, glm::vec3(0.4f)));

    // The scene is rebuilt: the old objects are gone without the world being told.
    std::vector<rg::GameObject*> old;
    for (const auto& o : scene.Objects()) old.push_back(o.get());
    for (rg::GameObject* o : old) scene.Destroy(o);
    scene.EndOfFrame();
    rg::GameObject& wall = Wall({2.25f, 0.5f, 0}, {0.5f, 1, 5});
    rg::GameObject& ball = Ball({-1, kBallY, 0}, {3, 0, 0});
    EXPECT_FALSE(world->CheckBox({0.5f, 0.5f, 0.5f}, glm::vec3(0.4f))) << "the old cube is gone";
    Run(1.5f);
    EXPECT_LT(Velocity(ball).x, 0);
    EXPECT_EQ(ContactsBetween(ball, wall), 1);
}

// A Rigidbody without a usable collider still moves by its velocity and gravity.
TEST_F(PhysicsWorldTest, RigidbodyWithoutColliderMovesWithoutColliding) {
    rg::GameObject& wall = Wall({1, 0.5f, 0}, {0.5f, 1, 5});
    rg::GameObject& cube = Cube({0, 2.5f, 0});
    cube.GetComponent<rg::BoxCollider>()->enabled = false;
    cube.GetComponent<rg::Rigidbody>()->constraints = rg::FreezeRotation;
    cube.GetComponent<rg::Rigidbody>()->velocity = {4, 0, 0};
    Run(0.5f);
    EXPECT_NEAR(Position(cube).x, 2, 0.02f);
    EXPECT_NEAR(Position(cube).y, 2.5f - 0.5f * 9.81f * 0.25f, 0.05f);
    EXPECT_EQ(ContactsBetween(cube, wall), 0);
}

}  // namespace
