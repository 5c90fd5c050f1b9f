// The ball as a player sees it: it holds the controller's speed through bounces and speed-ups,
// never runs along an axis, and losing the last one ends the game (or restarts the menu).
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "field_scene.h"
#include "game/Ajust.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/device/Vibrator.h"

namespace {

using Estat = ControladorJoc::Estat;

// Puts the ball in a chosen place with a chosen velocity, steps frames and checks what the ball's
// own rules make of it: the length of its velocity, the nudge away from an axis, the limit of the
// field, and what follows a loss in a game and in the menu. Each test starts a seeded field first,
// since the ball and the controller belong to the scene. Outcomes are read from the body, the
// controller's counters and state, the debris and the vibrator's log.
class FieldBall : public FieldScene {};

TEST_F(FieldBall, KeepsExactlyTheControllerSpeedThroughBouncesAndSpeedUps) {
    StartField("joc", 7);
    AimBall(0, 0, 3, 1.1f);
    const int speed0 = cj().velocitatBola;
    int flipsX = 0, flipsZ = 0;
    glm::vec3 last = Body(Ball()).velocity;
    // 720 frames are 12 seconds, and the speed goes up by about one a second; the bounds of 11 and
    // 12 below leave room for a last step that has not quite come due.
    for (int frame = 0; frame < 12 * 60; ++frame) {
        Frames(1);
        // A pickup taken by the ball could halve its speed or add two more balls, and either would
        // break the checks of this loop.
        RemovePickups();
        ASSERT_EQ(cj().numBoles, 1) << "frame " << frame;
        const glm::vec3 v = Body(Ball()).velocity;
        // Speed() is asked again each frame because the controller's speed rises during the loop.
        ASSERT_NEAR(glm::length(v), Speed(), 1e-5f) << "frame " << frame;
        const glm::vec3 p = Ball().transform.Position();
        ASSERT_LE(std::abs(p.x), 5.0f) << "the walls are up: frame " << frame;
        ASSERT_LE(std::abs(p.z), 5.0f) << "the walls are up: frame " << frame;
        // Adds one whenever the sign of a component differs from the frame before, which counts
        // bounces without knowing what was hit.
        flipsX += (v.x > 0) != (last.x > 0);
        flipsZ += (v.z > 0) != (last.z > 0);
        last = v;
    }
    EXPECT_GE(flipsX + flipsZ, 4) << "the ball should have bounced off walls and cubes";
    EXPECT_GE(cj().velocitatBola, speed0 + 11);
    EXPECT_LE(cj().velocitatBola, speed0 + 12);
}

// One frame from a velocity set by hand: the rescale and the axis nudge.
struct VelocityCase {
    const char* name;
    glm::vec3 before;
    bool exact;  // `after` is exact; otherwise only the component sizes are checked
    // For inexact cases these are sizes without sign, because the nudge may go either way along
    // its axis.
    glm::vec3 after;
};

// GoogleTest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const VelocityCase& c, std::ostream* os) { *os << c.name; }

class FieldBallVelocity : public FieldScene, public ::testing::WithParamInterface<VelocityCase> {};

TEST_P(FieldBallVelocity, OneFrameStep) {
    const VelocityCase& c = GetParam();
    StartField("joc", 3);
    AimBall(0, 0, 0, 0);
    Body(Ball()).velocity = c.before;
    Frames(1);
    const glm::vec3 v = Body(Ball()).velocity;
    // The standing-still answer (1, 0, 2) has a length of about 2.236 and not Speed(), so the
    // length is checked only in the other branch.
    if (c.exact) {
        EXPECT_EQ(v, c.after);
    } else {
        EXPECT_NEAR(std::abs(v.x), c.after.x, 1e-4f);
        EXPECT_NEAR(std::abs(v.z), c.after.z, 1e-4f);
        EXPECT_NEAR(glm::length(v), Speed(), 1e-5f);
    }
}

// Traced for AlongX: (3, 0, 0) becomes (3, 0, 0.1), whose length is the root of 9.01, about
// 3.0017; scaling back to 3 gives about 2.9983 and 0.0999. The threes are the speed a game starts
// with, so these rows depend on it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldBallVelocity,
    ::testing::Values(
        // Standing still: (1, 0, 2) without scaling.
        VelocityCase{"Still", {0, 0, 0}, true, {1, 0, 2}},
        // Along x: z becomes +-0.1, then the rescale shortens it to just under 0.1.
        VelocityCase{"AlongX", {3, 0, 0}, false, {3 * 3 / std::sqrt(9.01f), 0, 0.1f * 3 / std::sqrt(9.01f)}},
        VelocityCase{"AlongZ", {0, 0, -3}, false, {0.1f * 3 / std::sqrt(9.01f), 0, 3 * 3 / std::sqrt(9.01f)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldBall, OutOfBoundsOnlyStrictlyBeyondSix) {
    StartField("joc", 1);
    Bola& bola = *Ball().GetComponent<Bola>();
    // Exactly 6 is still in, on either side and on both axes at once; one axis beyond it is enough
    // to be out, as in (3, 100).
    const struct {
        float x, z;
        bool out;
    } cases[] = {{6, 0, false}, {-6, 6, false}, {6.001f, 0, true}, {0, -6.001f, true}, {3, 100, true}};
    for (const auto& c : cases) {
        // Only the position is set and no frame runs, so the loss of the ball does not cut in
        // between cases.
        Ball().transform.SetPosition({c.x, 0.25f, c.z});
        EXPECT_EQ(bola.ForaDeLimits(), c.out) << c.x << ", " << c.z;
    }
}

// The start at 5.9 is beyond the walls, which keep the ball within 5, but not yet beyond the limit
// of 6, so the loss comes about through ordinary frames.
class FieldBallLoss : public FieldScene {
protected:
    // Just past the walls, into the out-of-play trigger.
    void SendOut() { AimBall(5.9f, 0, 3, 0.5f); }
};

TEST_F(FieldBallLoss, LosingTheLastBallInPlayEndsTheGame) {
    StartField("joc", 5, true);
    Frames(30);
    auto* vibrator = rg::Application::Get().vibrator;
    ASSERT_TRUE(vibrator);
    const size_t vibrationsBefore = vibrator->Played().size();
    // Kept before the ball is destroyed, to show later that the debris wears the very same
    // material.
    const rg::MaterialPtr look = Ball().GetComponent<rg::Renderer>()->material;
    SendOut();

    ASSERT_TRUE(RunUntil([&] { return cj().estat == Estat::JocAcabat; }, 10));
    EXPECT_EQ(cj().numBoles, 0);
    EXPECT_EQ(Tagged(Tags::Bola).size(), 0u);
    ASSERT_EQ(Debris().size(), 1u);
    EXPECT_EQ(Debris()[0]->tipus, TrossosObjecte::TipusObjecte::Bola);
    EXPECT_EQ(Debris()[0]->material, look);
    ASSERT_EQ(vibrator->Played().size(), vibrationsBefore + 1);
    EXPECT_EQ(vibrator->Played().back(), (std::vector<int64_t>{0, 500}));

    // The game-over screen comes up 0.5 s of game time later, and time stops.
    const int32_t score = Utils::DateTimeToInt(cj().TempsJoc());
    // Half a second is 30 frames, with one either way for rounding. The cap of 100 ends the loop
    // if time never stops.
    int frames = 0;
    while (rg::Time::timeScale() != 0 && frames < 100) {
        EXPECT_FALSE(dp().PantallaGameOver->ActiveSelf());
        Frames(1);
        ++frames;
    }
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 31);
    EXPECT_TRUE(dp().PantallaGameOver->ActiveInHierarchy());
    EXPECT_EQ(cj().estat, Estat::JocAcabat);
    EXPECT_EQ(cj().AccioBack.nom, "MainMenu_Click");
    // With time stopped the game clock must not move either, so the score stays what it was at the
    // loss.
    Frames(10);
    EXPECT_EQ(Utils::DateTimeToInt(cj().TempsJoc()), score);
}

TEST_F(FieldBallLoss, LosingTheBallInTheMenuReloadsTheMenu) {
    StartField("menu", 5, true);
    auto* vibrator = rg::Application::Get().vibrator;
    ASSERT_TRUE(vibrator);
    // The menu reloads into itself, so only the load count tells the new scene from the old.
    // Checking for exactly one more also rules out a second reload.
    const int64_t loads = rg::CurrentScene().LoadCount();
    // A cube on the board makes the reload visible: afterwards it must be gone without having left
    // debris.
    ASSERT_TRUE(gc().CrearCub(-3.5f, -3.5f, gc().matCub, false));
    Frames(1);
    SendOut();
    ASSERT_TRUE(RunUntil([&] { return rg::CurrentScene().LoadCount() != loads; }, 10));
    EXPECT_EQ(rg::CurrentScene().LoadCount(), loads + 1);
    EXPECT_TRUE(vibrator->Played().empty());
    EXPECT_TRUE(Debris().empty()) << "a reload breaks nothing";
    EXPECT_TRUE(Tagged(Tags::Cub).empty());
    Frames(1);
    EXPECT_EQ(cj().estat, Estat::MenuPrincipal);
    EXPECT_EQ(cj().numBoles, 1);
    EXPECT_EQ(rg::Time::timeScale(), 1);
    EXPECT_FALSE(dp().PantallaGameOver->ActiveSelf());
}

}  // namespace
