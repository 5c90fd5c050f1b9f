// Cube placement as a player sees it: a tap drops a cube on the lowest free level of the cell
// under the finger, a full column refuses it with the error vibration and keeps the stock, and
// random cubes appear where and how the mode says.
#include <gtest/gtest.h>

#include <set>

#include "field_scene.h"
#include "platform/Facades.h"
#include "platform/device/Vibrator.h"
#include "platform/input/FrameInput.h"
#include "scene/SceneContext.h"

namespace {

using Estat = ControladorJoc::Estat;

class FieldPlacement : public FieldScene {
protected:
    std::vector<CubProbe::Record> CubesIn(int c, int r) {
        std::vector<CubProbe::Record> out;
        for (const auto& rec : CubProbe::Log())
            if (Cell(rec.startPosition.x) == c && Cell(rec.startPosition.z) == r && rec.destroyTime < 0)
                out.push_back(rec);
        return out;
    }
};

TEST_F(FieldPlacement, TapDropsACubeOnTheLowestFreeLevelOfTheCellUnderTheFinger) {
    StartField("joc", 21, true);
    AimBall(3.5f, 3.5f, 3, 0.3f);  // far from the cell
    const auto& played = rg::Application::Get().vibrator->Played();
    const size_t vibrations = played.size();

    Run("tap-cell 1 2");
    ASSERT_EQ(CubesIn(1, 2).size(), 1u);
    EXPECT_EQ(CubesIn(1, 2)[0].startPosition, glm::vec3(-3.5f, 0.5f, -2.5f));
    EXPECT_EQ(CubesIn(1, 2)[0].material, gc().matCub);
    EXPECT_NEAR(cj().NumCubsDisponiblesGuardat(), 9.0f + kDt, 1e-4f) << "one spent, one frame refilled";

    Run("tap-cell 1 2");
    ASSERT_EQ(CubesIn(1, 2).size(), 2u);
    EXPECT_EQ(CubesIn(1, 2)[1].startPosition, glm::vec3(-3.5f, 1.5f, -2.5f));
    ASSERT_EQ(played.size(), vibrations + 2);
    EXPECT_EQ(played.back(), (std::vector<int64_t>{0, 25}));
}

TEST_F(FieldPlacement, FullColumnRefusesTheCubeWithTheErrorVibrationAndKeepsTheStock) {
    StartField("joc", 23, true);
    AimBall(3.5f, 3.5f, 3, 0.3f);
    for (int level = 0; level < 16; ++level) {
        ASSERT_TRUE(gc().CrearCub(-3.5f, -2.5f, gc().matCub, false)) << "level " << level;
        Frames(1);
    }
    Frames(60);
    ASSERT_EQ(CubesIn(1, 2).size(), 16u);
    const float stock = cj().NumCubsDisponibles();
    ASSERT_EQ(stock, 10.0f);
    const int cubes = cj().numCubs;
    const auto& played = rg::Application::Get().vibrator->Played();
    const size_t vibrations = played.size();

    Run("tap-cell 1 2");
    EXPECT_EQ(CubesIn(1, 2).size(), 16u);
    EXPECT_EQ(cj().numCubs, cubes);
    EXPECT_EQ(cj().NumCubsDisponibles(), stock);
    ASSERT_EQ(played.size(), vibrations + 1);
    EXPECT_EQ(played.back(), (std::vector<int64_t>{0, 20, 80, 20}));
    // The preview went over the top of the column, where no cube may go.
    EXPECT_EQ(gc().cubSilueta->transform.Position(), glm::vec3(-3.5f, 16.5f, -2.5f));
    EXPECT_FALSE(gc().cubSilueta->GetComponent<rg::Renderer>()->enabled);
}

TEST_F(FieldPlacement, BallInTheCellTakesTheBottomLevel) {
    StartField("joc", 25);
    AimBall(0.5f, 0.5f, 3, 0.3f);
    Frames(1);
    rg::GameObject* cube = gc().CrearCub(0.5f, 0.5f, gc().matCub, false);
    ASSERT_TRUE(cube);
    EXPECT_FLOAT_EQ(cube->transform.Position().y, 1.5f);
}

// The pointer in screen pixels mapped to the cell under it; off the area it clamps to the edge.
TEST_F(FieldPlacement, PointerMapsToTheCellUnderItAndClampsAtTheEdges) {
    StartField("joc", 1);
    const rg::UiRect a = Layout::BoardRect;
    const struct {
        float x, y;
        int c, r;
    } cases[] = {
        {a.x + 50, a.y + 50, 0, 0},
        {a.x + 150, a.y + 950, 1, 9},
        {a.x + a.w, a.y + a.h / 2, 9, 5},  // exactly the right edge
        {a.x + a.w - 0.05f, a.y, 9, 0},
        {0, 0, 0, 0},        // beyond the lower-left corner
        {1080, 1920, 9, 9},  // beyond the upper-right corner
        {a.x + 0.2f, a.y + 499.9f, 0, 4},
    };
    for (const auto& c : cases) {
        rg::Input::Current().pointer = {c.x, c.y};  // the pointer of the frame that runs now
        const glm::vec3 p = gc().TrobarPosAPosarCub();
        EXPECT_EQ(p, glm::vec3(static_cast<float>(c.c) - 4.5f, 0.5f, static_cast<float>(c.r) - 4.5f))
            << c.x << ", " << c.y;
    }
}

// Random cubes: in play every 4 s on the two outer rings in the random-cube look; behind the
// menu every second anywhere, in one of the three looks.
struct RandomCase {
    const char* mode;
    float seconds;
    int count;
    float period;
    bool ringsOnly;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.mode; }

class FieldRandomCubes : public FieldPlacement, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(FieldRandomCubes, AppearAtTheirIntervalWhereTheModeSays) {
    const RandomCase& c = GetParam();
    StartField(c.mode, 29);
    const int frames = static_cast<int>(c.seconds * 60);
    for (int i = 0; i < frames; ++i) {
        Frames(1);
        RemovePickups();
    }
    const auto& log = CubProbe::Log();
    ASSERT_EQ(static_cast<int>(log.size()), c.count);
    const std::set<rg::Material*> looks{gc().matCub.get(), gc().matCubAleatori.get(), gc().matCubMarges.get()};
    for (size_t i = 0; i < log.size(); ++i) {
        const CubProbe::Record& r = log[i];
        if (c.ringsOnly) {
            EXPECT_TRUE(InTwoOuterRings(r.startPosition)) << i;
            EXPECT_EQ(r.material, gc().matCubAleatori) << i;
        } else {
            EXPECT_TRUE(looks.count(r.material.get())) << i;
        }
        EXPECT_EQ(std::fmod(r.startPosition.x + 4.5f, 1.0f), 0.0f) << "a cell centre";
        if (i > 0) {
            EXPECT_NEAR(r.startTime - log[i - 1].startTime, c.period, 2 * kDt) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FieldRandomCubes,
                         ::testing::Values(RandomCase{"joc", 16.5f, 4, 4, true}, RandomCase{"menu", 6.5f, 6, 1, false}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
