// Bonuses as a player sees them: a ball takes a pickup, the bonus starts with its wheel full,
// a second pickup of the kind lengthens it, and it ends one frame after its time is up; the
// rain, the margins, the triple ball and the unbreakable cubes do what they promise.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <glm/geometric.hpp>

#include "field_scene.h"
#include "platform/ui/UiComponents.h"

namespace {

using Bonus = Bonuses::Bonus;

// Hands pickups to a ball in a running game and follows what each kind changes, frame by frame.
// The four timed kinds share one parameterised test, in which a case names the fields to watch and
// supplies a function that checks the kind's own effect in each phase. The rain, margin and
// unbreakable tests read cubes back from CubProbe's log, which still answers for a cube after it
// is destroyed. StartPlay comes first; after that HandPickup gives a bonus and Play steps the
// game, clearing stray pickups so that only the handed ones count.
class FieldBonus : public FieldScene {
public:
    // A game with the ball in the middle; the walls stay up unless `keepWalls` is false.
    void StartPlay(uint64_t seed, bool keepWalls = true) {
        StartField("joc", seed);
        // The walls end when their elapsed time exceeds this total, so a million seconds keeps
        // them up for the whole test.
        if (keepWalls) bs().segonsDuracioBonusBarreresAfegit = 1e6f;
        AimBall(0, 0, 3, 1.1f);
    }
    // Frames with no pickups but the ones a test hands over.
    void Play(int frames) {
        for (int i = 0; i < frames; ++i) {
            Step();
            // Cleared after each step, so a pickup that appears during a frame is gone before the
            // ball can reach it in the next.
            RemovePickups();
        }
    }
    rg::GameObject* Walls() { return rg::CurrentScene().FindWithTag(Tags::Parets); }
    rg::MaterialPtr Look(rg::GameObject& ball) { return ball.GetComponent<rg::Renderer>()->material; }
    using FieldScene::Ball;
    using FieldScene::bs;
    using FieldScene::cj;
    using FieldScene::dp;
};

// --- Lasting bonuses ---------------------------------------------------------------------

enum class Phase { Before, Started, Ended };

// One timed kind described by pointers to members, so a single test body can work on differently
// named fields: `b.*c.flag` reads whichever flag the case chose. A further timed kind needs only a
// row in the table and an effect function.
struct LastingCase {
    const char* name;
    Bonus kind;
    float base;  // seconds
    bool Bonuses::*flag;
    float Bonuses::*elapsed;
    float Bonuses::*total;
    // The member is itself a pointer, so the test dereferences twice to reach the image.
    rg::Image* DadesPantalla::*wheel;
    std::function<void(FieldBonus&, Phase)> effect;  // sets up (Before) or checks the kind's own effect
};

void PrintTo(const LastingCase& c, std::ostream* os) { *os << c.name; }

class FieldLastingBonus : public FieldBonus, public ::testing::WithParamInterface<LastingCase> {};

TEST_P(FieldLastingBonus, StartsExtendsAndEndsOneFrameAfterItsTimeIsUp) {
    const LastingCase& c = GetParam();
    // A step of 1/64 is exact in binary: the 10 seconds of a doubled CubsIlimitats are 640 steps
    // that add up to exactly 10. Steps of 1/60 would miss the total by a rounding error, and the
    // equality case would not be met.
    frameDt = 1.0f / 64;  // exact sums: the elapsed time lands on the total itself, which is not yet past it
    // The walls' own case must not get the raised total, as it checks that the total equals its 20
    // seconds.
    StartPlay(31, c.kind != Bonus::Barreres);
    if (c.kind == Bonus::Barreres) bs().ActivarBonusBarreres(false);  // the opening walls, so the pickup starts them
    Bonuses& b = bs();
    rg::Image& wheel = *(dp().*c.wheel);
    // Runs before the pickup, so the effect starts from a known stock, speed or wall state.
    c.effect(*this, Phase::Before);

    ASSERT_FALSE(b.*c.flag);
    HandPickup(c.kind);
    ASSERT_TRUE(b.*c.flag);
    EXPECT_EQ(b.*c.total, c.base);
    EXPECT_FLOAT_EQ(b.*c.elapsed, frameDt) << "the timer ran once in the frame it started";
    EXPECT_TRUE(wheel.gameObject().ActiveInHierarchy());
    // The fill is worked out before the frame adds its time, so the wheel is still at 1 while the
    // elapsed time already reads one frameDt. The fill checks further down allow for the same lag.
    EXPECT_EQ(wheel.fillAmount, 1.0f);
    c.effect(*this, Phase::Started);

    // Taken again 40% of the way through: the total doubles and the wheel jumps up.
    for (int i = 0; i < 60 * 60 && b.*c.elapsed < 0.4f * c.base; ++i) Play(1);
    ASSERT_GE(b.*c.elapsed, 0.4f * c.base);
    const float elapsedAtSecond = b.*c.elapsed;
    // With a base of 5 and 2 seconds elapsed, the last fill is 1 - (2 - 0.015625) / 5, about
    // 0.603. After the second pickup the total is 10 and the fill 1 - 2 / 10 = 0.8: the elapsed
    // time is kept and only the total grows.
    EXPECT_NEAR(wheel.fillAmount, 1 - (elapsedAtSecond - frameDt) / c.base, 1e-5f);
    HandPickup(c.kind);
    EXPECT_EQ(b.*c.total, 2 * c.base);
    EXPECT_NEAR(wheel.fillAmount, 1 - elapsedAtSecond / (2 * c.base), 1e-5f);
    EXPECT_TRUE(wheel.gameObject().ActiveInHierarchy());

    // The end: the first frame whose elapsed time, before it adds, exceeds the total.
    const int maxFrames = static_cast<int>(2 * c.base / frameDt) + 10;
    float elapsedBefore = 0;
    bool landedOnTotal = false;
    for (int i = 0; i < maxFrames && b.*c.flag; ++i) {
        elapsedBefore = b.*c.elapsed;
        landedOnTotal |= elapsedBefore == b.*c.total;
        // Decided from the time before the step, as the bonus does it. For a total of 10, a frame
        // that begins at exactly 10 goes on and leaves 10.015625; the next one finds that beyond
        // the total and ends the bonus. Comparing the flag in every frame catches an end that is
        // too early as well as one too late.
        const bool due = elapsedBefore > b.*c.total;
        Play(1);
        ASSERT_EQ(b.*c.flag, !due) << "elapsed " << elapsedBefore << " of " << b.*c.total;
        // The effect has to hold in each frame the bonus lasts, not just in the first.
        if (b.*c.flag) c.effect(*this, Phase::Started);
    }
    ASSERT_FALSE(b.*c.flag);
    // Proves that the elapsed time really met the total; otherwise ending on "equal" instead of
    // "beyond" would pass unnoticed.
    EXPECT_TRUE(landedOnTotal);
    EXPECT_GT(elapsedBefore, 2 * c.base);
    // For a total of 10 the last fill is 1 - 10.015625 / 10 = -0.0015625, inside the lower limit
    // of -0.003125, which is two frames' worth.
    EXPECT_LT(wheel.fillAmount, 0.0f) << "the last fill is just under empty";
    EXPECT_GT(wheel.fillAmount, -2 * frameDt / (2 * c.base));
    EXPECT_FLOAT_EQ(b.*c.elapsed, elapsedBefore + frameDt) << "the ending frame still adds its time";
    EXPECT_FALSE(wheel.gameObject().ActiveInHierarchy());
    c.effect(*this, Phase::Ended);
}

// A free function, so it reaches the fixture only through what FieldBonus makes public; the same
// goes for the other effect functions.
void CubsIlimitatsEffect(FieldBonus& f, Phase p) {
    rg::GameObject& stockText = f.dp().TextCubsDisponibles->gameObject();
    switch (p) {
        // An odd stock below 10 makes the jump to a full 10 visible. The stock stays at 10 when
        // the bonus ends; it does not go back to 3.25.
        case Phase::Before: f.cj().NumCubsDisponibles(3.25f); break;
        case Phase::Started:
            EXPECT_EQ(f.cj().NumCubsDisponibles(), 10.0f);
            EXPECT_FALSE(stockText.ActiveSelf());
            break;
        case Phase::Ended:
            EXPECT_EQ(f.cj().NumCubsDisponibles(), 10.0f);
            EXPECT_TRUE(stockText.ActiveSelf());
            break;
    }
}

void BarreresEffect(FieldBonus& f, Phase p) {
    // Only checks that the walls are down, at scale zero; the test itself has switched the opening
    // ones off just before.
    if (p == Phase::Before) {
        EXPECT_EQ(f.Walls()->transform.localScale, glm::vec3(0));
        return;
    }
    EXPECT_EQ(f.Walls()->transform.localScale, glm::vec3(p == Phase::Started ? 1.0f : 0.0f));
}

void AlentirEffect(FieldBonus& f, Phase p) {
    const rg::Color orange{1, 0.62f, 0.23f, 1};
    switch (p) {
        // The speed is a whole number: 301 / 2 gives 150, and doubling that at the end gives 300.
        // The Started checks also run after the second pickup, so they show that taking the bonus
        // again does not halve the speed to 75.
        case Phase::Before: f.cj().VelocitatBola(301); break;  // an odd speed loses one
        case Phase::Started:
            EXPECT_EQ(f.cj().velocitatBola, 150) << "halved, and it does not rise";
            EXPECT_EQ(f.Ball().transform.localScale, glm::vec3(1));
            EXPECT_EQ(f.dp().Velocitat->color, orange);
            break;
        case Phase::Ended:
            EXPECT_EQ(f.cj().velocitatBola, 300);
            EXPECT_EQ(f.Ball().transform.localScale, glm::vec3(0.5f));
            EXPECT_EQ(f.dp().Velocitat->color, rg::Color::White());
            break;
    }
}

void CubsIrrompiblesEffect(FieldBonus& f, Phase p) {
    if (p == Phase::Before) return;
    const Bola& bola = *f.Ball().GetComponent<Bola>();
    // The ball wears mat2 while the bonus lasts and goes back to mat1 in the frame it ends.
    EXPECT_EQ(f.Look(f.Ball()), p == Phase::Started ? bola.mat2 : bola.mat1);
}

// The fields within a row must all belong to one kind. They share their types across kinds, so a
// mixed-up row would still compile. The number is the kind's duration in seconds for one pickup.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldLastingBonus,
    ::testing::Values(
        LastingCase{"CubsIlimitats", Bonus::CubsIlimitats, 5, &Bonuses::bonusCubsIlimitatsActiu,
                    &Bonuses::deltaTimeBonusCubsIlimitats, &Bonuses::segonsDuracioBonusCubsIlimitatsAfegit,
                    &DadesPantalla::RodaTempsBonusCubsIlimitats, CubsIlimitatsEffect},
        LastingCase{"Barreres", Bonus::Barreres, 20, &Bonuses::bonusBarreresActiu, &Bonuses::deltaTimeBonusBarreres,
                    &Bonuses::segonsDuracioBonusBarreresAfegit, &DadesPantalla::RodaTempsBonusBarreres, BarreresEffect},
        LastingCase{"Alentir", Bonus::Alentir, 15, &Bonuses::bonusAlentirActiu, &Bonuses::deltaTimeBonusAlentir,
                    &Bonuses::segonsDuracioBonusAlentirAfegit, &DadesPantalla::RodaTempsBonusAlentir, AlentirEffect},
        LastingCase{"CubsIrrompibles", Bonus::CubsIrrompibles, 10, &Bonuses::bonusCubsIrrompiblesActiu,
                    &Bonuses::deltaTimeBonusCubsIrrompibles, &Bonuses::segonsDuracioBonusCubsIrrompiblesAfegit,
                    &DadesPantalla::RodaTempsBonusCubsIrrompibles, CubsIrrompiblesEffect}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The rain ------------------------------------------------------------------------------

TEST_F(FieldBonus, RainPlacesItsCountOnTheOuterRingsAndSuspendsTheRandomCube) {
    StartPlay(37);
    // Lets the random-cube timer run for a while before its value is taken.
    Play(60);
    // The log keeps growing through the game, so the rain's cubes are those from this index on.
    // That works only while no other cubes arrive, which is why the timer's standstill matters to
    // the count of 40 below.
    const size_t before = CubProbe::Log().size();
    const float randomTimer = gc().deltaTimeCubsAleatoris;
    rg::Image& wheel = *dp().RodaTempsBonusPlujaCubs;

    HandPickup(Bonus::PlujaCubs);
    ASSERT_TRUE(bs().bonusPlujaCubsActiu);
    EXPECT_EQ(bs().bonusPlujaCubsNumCubsAfegit, 20);
    EXPECT_TRUE(wheel.gameObject().ActiveInHierarchy());
    bool extended = false;
    // Forty cubes at a tenth of a second and at most a frame more take under 5 seconds, well
    // inside this cap of 20.
    for (int i = 0; i < 60 * 20 && bs().bonusPlujaCubsActiu; ++i) {
        EXPECT_EQ(gc().deltaTimeCubsAleatoris, randomTimer) << "suspended while it rains";
        // Taken before the step, because the wheel shows the count as it was when the frame began.
        const int placed = bs().numCubsAleatorisPosats;
        if (!extended && placed == 5) {
            HandPickup(Bonus::PlujaCubs);  // a rain during the rain adds 20 more
            extended = true;
            EXPECT_EQ(bs().bonusPlujaCubsNumCubsAfegit, 40);
            // Five of 20 placed would leave the wheel at 0.75; with the total raised to 40 it goes
            // up to 1 - 5 / 40 = 0.875.
            EXPECT_FLOAT_EQ(wheel.fillAmount, 1 - 5.0f / 40);
        } else {
            Play(1);
            if (bs().bonusPlujaCubsActiu) {
                EXPECT_FLOAT_EQ(wheel.fillAmount, 1 - placed / float(bs().bonusPlujaCubsNumCubsAfegit));
            }
        }
    }
    ASSERT_FALSE(bs().bonusPlujaCubsActiu);
    EXPECT_EQ(bs().numCubsAleatorisPosats, 40);
    EXPECT_FALSE(wheel.gameObject().ActiveInHierarchy());

    Play(1);  // the last cubes' first frame
    const std::vector<CubProbe::Record> rain(CubProbe::Log().begin() + static_cast<long>(before),
                                             CubProbe::Log().end());
    ASSERT_EQ(rain.size(), 40u);
    for (size_t i = 0; i < rain.size(); ++i) {
        EXPECT_TRUE(InTwoOuterRings(rain[i].startPosition)) << i;
        EXPECT_EQ(rain[i].material, gc().matCubAleatori) << i;
        if (i > 0) {
            const double gap = rain[i].startTime - rain[i - 1].startTime;
            // A cube falls in the first frame in which more than 0.1 seconds have passed, so a gap
            // is longer than 0.1 by up to one frame. The small terms absorb rounding.
            EXPECT_GT(gap, 0.1 - 1e-6) << i;
            EXPECT_LT(gap, 0.1 + kDt + 1e-4) << i;
        }
    }
    Play(1);
    EXPECT_GT(gc().deltaTimeCubsAleatoris, randomTimer) << "the random-cube timer runs again";
}

// --- Margins --------------------------------------------------------------------------------

TEST_F(FieldBonus, MarginsFillTheOuterRingRowByRowAndStackOnASecondPass) {
    StartPlay(41);
    std::vector<CubProbe::Record> passes[2];
    for (auto& pass : passes) {
        const size_t before = CubProbe::Log().size();
        HandPickup(Bonus::MargesCubs);
        // The new cubes appear in the log once they have had their first frame, so the log is read
        // after one step.
        Play(1);
        pass.assign(CubProbe::Log().begin() + static_cast<long>(before), CubProbe::Log().end());
    }
    std::set<std::pair<int, int>> first;
    for (const auto& pass : passes) {
        // The average is 0.65 * 36 = 23.4 cubes. The seed is fixed, so the count is the same in
        // each run, and these wide bounds only rule out a ring that is nearly empty or completely
        // full.
        ASSERT_GT(pass.size(), 12u);  // 65 chances in 100 for each of 36 cells
        ASSERT_LT(pass.size(), 36u);
        for (size_t i = 0; i < pass.size(); ++i) {
            const glm::vec3 p = pass[i].startPosition;
            EXPECT_TRUE(InOuterRing(p)) << i;
            EXPECT_EQ(pass[i].material, gc().matCubMarges) << i;
            if (i > 0) {
                const glm::vec3 q = pass[i - 1].startPosition;
                // Pairs compare z first and x second, so (0, 9) comes before (1, 0). Strictly less
                // also means that no cell gets two cubes in one pass.
                EXPECT_LT(std::make_pair(Cell(q.z), Cell(q.x)), std::make_pair(Cell(p.z), Cell(p.x))) << "row by row";
            }
            // Here x comes first, unlike in the row order above; the set is filled and searched
            // with this same order.
            const std::pair<int, int> cell{Cell(p.x), Cell(p.z)};
            if (&pass == &passes[0]) {
                first.insert(cell);
                EXPECT_NEAR(p.y, 0.5f, 0.01f);
            } else {
                // A cube lands at 1.5, on top of another, only where the first pass filled the
                // cell; elsewhere it lies on the board at 0.5.
                EXPECT_NEAR(p.y, first.count(cell) ? 1.5f : 0.5f, 0.01f) << cell.first << ", " << cell.second;
            }
        }
    }
    // Margins act at once and leave no timed bonus running. The walls' flag is left out because
    // StartPlay keeps them up.
    EXPECT_FALSE(bs().bonusCubsIlimitatsActiu || bs().bonusPlujaCubsActiu || bs().bonusAlentirActiu ||
                 bs().bonusCubsIrrompiblesActiu);
}

// --- Triple ball ------------------------------------------------------------------------------

TEST_F(FieldBonus, TripleBallMakesTwoFreshCopiesWhereTheBallWas) {
    StartPlay(43);
    // Both pickups are set well away from the ball in the middle, so the frame that follows does
    // not collect them.
    rg::GameObject* small = cj().PosarBonus(Bonus::Triplicar, {-3, 0.5f, -3});
    rg::GameObject* normal = cj().PosarBonus(Bonus::Alentir, {3, 0.5f, -3});
    Frames(1);
    EXPECT_EQ(small->transform.localScale, glm::vec3(0.3f));
    // Every pickup is smaller than the ball, the triple-ball one the smallest.
    EXPECT_EQ(normal->transform.localScale, glm::vec3(0.4f));
    EXPECT_LT(normal->transform.localScale.x, Ball().transform.localScale.x);
    // The scales are compared exactly as doubles, so the dump has to give 0.3 itself and not the
    // slightly larger value that a float 0.3 widens to.
    std::map<std::string, double> dumped;
    const nlohmann::json state = State();
    for (const auto& entry : state["pickups"]) dumped[entry["kind"]] = entry["scale"];
    EXPECT_EQ(dumped, (std::map<std::string, double>{{"Triplicar", 0.3}, {"Alentir", 0.4}}));
    for (rg::GameObject* p : {small, normal}) {
        // The pickup's speed is a whole number of hundredths, from 150 to 299, which makes 1.5 to
        // 2.99 units a second.
        const int v = p->GetComponent<GameobjectBonus>()->velocitat;
        EXPECT_GE(v, 150);
        EXPECT_LT(v, 300);
        EXPECT_NEAR(glm::length(Body(*p).velocity), v / 100.0f, 1e-5f);
    }
    // The material goes by position in materialsBonus, 0 for Triplicar and 5 for Alentir, so the
    // order of that list matters.
    EXPECT_EQ(Look(*small), cj().materialsBonus[0]);
    EXPECT_EQ(Look(*normal), cj().materialsBonus[5]);
    // Clears both away, so the ball cannot pick up the Alentir and the later check for no pickups
    // concerns only the handed one.
    RemovePickups();

    // Remembered before the bonus, since afterwards there are three balls and only this pointer
    // tells the first from its copies.
    rg::GameObject* original = &Ball();
    HandPickup(Bonus::Triplicar);
    const std::vector<rg::GameObject*> balls = Tagged(Tags::Bola);
    ASSERT_EQ(balls.size(), 3u);
    for (rg::GameObject* b : balls) {
        EXPECT_LT(glm::distance(b->transform.Position(), original->transform.Position()), 0.5f);
        EXPECT_EQ(b->transform.Parent() == nullptr, b != original) << "copies have no parent";
    }
    EXPECT_FALSE(bs().bonusAlentirActiu) << "the triple ball takes no effect of the bonus component";
    EXPECT_TRUE(Tagged(Tags::GameobjectBonus).empty());
    Play(1);
    EXPECT_TRUE(Debris().empty()) << "a collected pickup leaves no debris";

    EXPECT_EQ(cj().numBoles, 3);
    // Collects the addresses of the materials, so two balls sharing one would leave fewer than
    // three entries.
    std::set<rg::Material*> looks;
    for (rg::GameObject* b : Tagged(Tags::Bola)) {
        looks.insert(Look(*b).get());
        EXPECT_NEAR(glm::length(Body(*b).velocity), Speed(), 1e-5f);
    }
    EXPECT_EQ(looks.size(), 3u) << "each ball has its own colours";
}

// --- Unbreakable cubes --------------------------------------------------------------------------

TEST_F(FieldBonus, UnbreakableCubesSurviveTheBallAndNewBallsShowTheLook) {
    StartPlay(47);
    HandPickup(Bonus::CubsIrrompibles);
    ASSERT_TRUE(bs().bonusCubsIrrompiblesActiu);
    rg::GameObject* cube = gc().CrearCub(2.5f, 0.5f, gc().matCub, false);
    ASSERT_TRUE(cube);
    // The id is kept instead of the pointer, because CubProbe can still be asked about it if the
    // cube should be destroyed after all.
    const uint64_t id = cube->Id();
    AimBall(0, 0.5f, 3, 0.2f);
    Frames(1);
    // Counted after one frame, with the new cube already in play, so the later comparison is about
    // losses only.
    const int cubes = cj().numCubs;
    // touchTime is negative until something touches the cube. The ball has less than 2 units to go
    // at 3 units a second, well within these 120 frames.
    ASSERT_TRUE(RunUntil([&] { return CubProbe::Find(id)->touchTime >= 0; }, 120));
    // Half a second more, so that a break that follows the touch with a delay would show too; a
    // negative destroyTime means that the cube still stands.
    Play(30);
    EXPECT_LT(CubProbe::Find(id)->destroyTime, 0);
    EXPECT_EQ(cj().numCubs, cubes);
    EXPECT_LT(Body(Ball()).velocity.x, 0) << "it bounced";

    // The two copies are made after the bonus began, so they must take on the unbreakable look as
    // they appear, not through the change made at its start.
    HandPickup(Bonus::Triplicar);
    Play(1);
    ASSERT_EQ(Tagged(Tags::Bola).size(), 3u);
    for (rg::GameObject* b : Tagged(Tags::Bola)) EXPECT_EQ(Look(*b), b->GetComponent<Bola>()->mat2);
}

}  // namespace
