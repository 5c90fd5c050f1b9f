// Cubes and debris as a player sees them: a touched cube breaks a tenth of a second later into
// pieces of its own colour, stacked cubes come down when the one below breaks and lock on the
// board, and every broken thing leaves debris sized by its kind that clears itself away.
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/quaternion.hpp>

#include "field_scene.h"

namespace {

using Tipus = TrossosObjecte::TipusObjecte;

class FieldCube : public FieldScene {
protected:
    rg::GameObject* MakeCube(int c, int r, const rg::MaterialPtr& mat) {
        rg::GameObject* cube = gc().CrearCub(static_cast<float>(c) - 4.5f, static_cast<float>(r) - 4.5f, mat, false);
        EXPECT_TRUE(cube);
        return cube;
    }
    static bool Locked(rg::GameObject& cube) {
        const auto& rb = *cube.GetComponent<rg::Rigidbody>();
        return rb.isKinematic && rb.constraints == rg::FreezePositionY && cube.transform.Position().y == 0.5f;
    }
};

TEST_F(FieldCube, BallBreaksACubeATenthOfASecondAfterTouchingItIntoDebrisOfItsMaterial) {
    StartField("joc", 11);
    rg::GameObject* cube = MakeCube(7, 5, gc().matCubMarges);  // centre (2.5, 0.5)
    const uint64_t id = cube->Id();
    AimBall(0, 0.5f, 3, 0.2f);
    Frames(1);
    const int cubes = cj().numCubs;

    ASSERT_TRUE(RunUntil([&] { return CubProbe::Find(id)->destroyTime >= 0; }, 120));
    const CubProbe::Record& r = *CubProbe::Find(id);
    ASSERT_GE(r.touchTime, 0);
    EXPECT_GE(r.destroyTime - r.touchTime, 0.1 - 1e-6);
    EXPECT_LT(r.destroyTime - r.touchTime, 0.1 + kDt + 1e-6);
    EXPECT_LT(Body(Ball()).velocity.x, 0) << "the ball bounced off the cube before it broke";
    EXPECT_EQ(cj().numCubs, cubes - 1);

    Frames(1);  // the debris' first frame
    const std::vector<TrossosObjecte*> debris = Debris();
    ASSERT_EQ(debris.size(), 1u);
    EXPECT_EQ(debris[0]->tipus, Tipus::Cub);
    EXPECT_EQ(debris[0]->material, gc().matCubMarges);
    const glm::vec3 at = debris[0]->transform().Position();
    EXPECT_NEAR(at.x, 2.5f, 1e-4f);
    EXPECT_NEAR(at.z, 0.5f, 1e-4f);
    for (rg::GameObject* piece : debris[0]->trossosObjecte)
        EXPECT_EQ(piece->GetComponent<rg::Renderer>()->material, gc().matCubMarges);

    // The break animation ends by removing the debris.
    EXPECT_TRUE(RunUntil([&] { return Debris().empty(); }, 45));
}

TEST_F(FieldCube, StackedCubeStaysLooseFallsWhenTheOneBelowBreaksAndLocksOnTheBoard) {
    StartField("joc", 13);
    AimBall(-3.5f, -3.5f, -3, -0.3f);  // away in a corner
    Frames(1);
    rg::GameObject* below = MakeCube(5, 5, gc().matCub);
    const uint64_t belowId = below->Id();
    Frames(1);
    rg::GameObject* above = MakeCube(5, 5, gc().matCub);
    EXPECT_FLOAT_EQ(above->transform.Position().y, 1.5f);
    Frames(30);

    EXPECT_TRUE(Locked(*below));
    EXPECT_FALSE(above->GetComponent<rg::Rigidbody>()->isKinematic);
    EXPECT_NEAR(above->transform.Position().y, 1.5f, 0.02f) << "resting on the cube below";
    EXPECT_TRUE(above->GetComponent<rg::Collider>()->enabled);

    AimBall(-2.0f, 0.5f, 3, 0.1f);
    ASSERT_TRUE(RunUntil([&] { return CubProbe::Find(belowId)->destroyTime >= 0; }, 120));
    ASSERT_TRUE(RunUntil([&] { return Locked(*above); }, 90)) << "y " << above->transform.Position().y;
    EXPECT_NEAR(above->transform.Position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(above->transform.Position().z, 0.5f, 1e-4f);
    Frames(30);
    EXPECT_TRUE(Locked(*above)) << "a locked cube never comes loose";
}

// Every kind of loss leaves debris sized by what broke.
class FieldDebris;
struct DebrisCase {
    const char* name;
    Tipus tipus;
    float minSize, maxSize;
    std::function<void(FieldDebris&)> breakIt;  // breaks exactly one thing
};

void PrintTo(const DebrisCase& c, std::ostream* os) { *os << c.name; }

class FieldDebris : public FieldCube, public ::testing::WithParamInterface<DebrisCase> {
public:
    void BreakCube() {
        gc().CrearCub(2.5f, 0.5f, gc().matCubAleatori, false);
        AimBall(0, 0.5f, 3, 0.2f);
        expected = gc().matCubAleatori;
    }
    void LosePickup() {
        AimBall(-3, -3, -3, 0.3f);
        cj().PosarBonus(Bonuses::Bonus::Alentir, {5.9f, 0.5f, 0});
        expected = cj().materialsBonus[static_cast<size_t>(Bonuses::Bonus::Alentir)];
    }
    void LoseBall(bool big) {
        bs().ActivarBonusBarreres(false);
        if (big) bs().ActivarBonusAlentir(true);
        AimBall(5.7f, 0, 3, 0.3f);
        expected = Ball().GetComponent<Bola>()->mat1;
    }
    rg::MaterialPtr expected;  // the look of what breaks
};

TEST_P(FieldDebris, PiecesTakeTheMaterialSizeAndTurnOfWhatBroke) {
    const DebrisCase& c = GetParam();
    StartField("joc", 17);
    ASSERT_TRUE(Debris().empty());
    c.breakIt(*this);
    ASSERT_TRUE(RunUntil([&] { return !Debris().empty(); }, 120));
    Frames(1);  // the debris' first frame has run
    ASSERT_EQ(Debris().size(), 1u);
    const TrossosObjecte& t = *Debris()[0];
    EXPECT_EQ(t.tipus, c.tipus);
    ASSERT_TRUE(expected);
    EXPECT_EQ(t.material, expected);

    // A whole number of degrees about the vertical axis.
    const glm::quat q = t.transform().Rotation();
    EXPECT_NEAR(q.x, 0, 1e-5f);
    EXPECT_NEAR(q.z, 0, 1e-5f);
    const float degrees = glm::degrees(2 * std::atan2(q.y, q.w));
    const float wrapped = degrees < 0 ? degrees + 360 : degrees;
    EXPECT_NEAR(wrapped, std::round(wrapped), 1e-2f);

    ASSERT_FALSE(t.trossosObjecte.empty());
    for (rg::GameObject* piece : t.trossosObjecte) {
        const float s = piece->transform.localScale.x;
        EXPECT_GE(s, c.minSize);
        EXPECT_LE(s, c.maxSize);
        EXPECT_EQ(piece->transform.localScale, glm::vec3(s));
        EXPECT_EQ(piece->GetComponent<rg::Renderer>()->material, t.material);
        // The pieces keep a half turn about y whatever the debris' turn (none for a turn of 0).
        const glm::quat pr = piece->transform.Rotation();
        EXPECT_TRUE(std::abs(std::abs(pr.y) - 1) < 1e-4f || std::abs(std::abs(pr.w) - 1) < 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldDebris,
    ::testing::Values(DebrisCase{"Cube", Tipus::Cub, 0.1f, 0.4f, [](FieldDebris& f) { f.BreakCube(); }},
                      DebrisCase{"LostPickup", Tipus::GameobjectBonus, 0.1f, 0.2f,
                                 [](FieldDebris& f) { f.LosePickup(); }},
                      DebrisCase{"LostBall", Tipus::Bola, 0.15f, 0.3f, [](FieldDebris& f) { f.LoseBall(false); }},
                      DebrisCase{"LostBigBall", Tipus::Bola, 0.3f, 0.6f, [](FieldDebris& f) { f.LoseBall(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
