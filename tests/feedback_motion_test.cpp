// The motion that answers events, on top of the simulation: what each event shows and for how
// long, that it never moves a body or changes the dump's rule state, and the UI's pressed
// buttons and pulsing timer as the draw list draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GameFixture.h"
#include "field/BonusKinds.h"
#include "game/Utils.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/FontFaces.h"
#include "platform/ui/UiDrawList.h"
#include "scene/SceneIndex.h"
#include "scores/Records.h"
#include "screen/DadesPantalla.h"
#include "screen/EventFeed.h"
#include "screen/FeedbackMotion.h"

namespace {

// Plays scripted scenes and reads what FeedbackMotion leaves on them: the visual scale, offset and
// flash of cube renderers, and the active state and material colour of its own strips, burst
// spheres and preview. The tests check an effect while it runs, then step past its length and
// check that it is gone. A scene has to be started before the helpers are called, because they
// search the current one. The UI tests reuse this fixture and add a draw list, built on demand
// from the same scene, so that drawn sizes can be compared with layout rects.
class FeedbackMotionTest : public GameFixture {
protected:
    FeedbackMotion& Motion() { return *rg::CurrentScene().FindObjectsOfType<FeedbackMotion>().at(0); }
    std::vector<rg::GameObject*> Cubes() { return rg::CurrentScene().FindGameObjectsWithTag(Tags::Cub); }
    static rg::Renderer& Look(rg::GameObject* o) { return *o->GetComponent<rg::Renderer>(); }
    // Rounds up to whole frames at 60 a second and adds one, so the effect is past its end and not
    // just on it. For 0.25 seconds that is 15 + 1 = 16 frames.
    static int FramesOf(float seconds) { return static_cast<int>(std::ceil(seconds * 60.0f)) + 1; }
};

TEST_F(FeedbackMotionTest, ANewCubeSquashesOnTheBoardAndSettlesWhereItIs) {
    Start("joc");
    Run("frames 1\ntap-cell 2 2");
    const std::vector<rg::GameObject*> cubes = Cubes();
    ASSERT_EQ(cubes.size(), 1u);
    const rg::Renderer& look = Look(cubes[0]);
    // Flatter in y and wider in x. The cube's centre is at 0.5, so a scale of 0.8 in y needs an
    // offset of -0.1 to keep the bottom at 0.5 - 0.1 - 0.4 = 0.
    EXPECT_LT(look.visualScale.y, 1.0f);
    EXPECT_GT(look.visualScale.x, 1.0f);
    // Squashed from the board up: the bottom stays on the board.
    EXPECT_NEAR(cubes[0]->transform.Position().y + look.visualOffset.y - 0.5f * look.visualScale.y, 0.0f, 1e-5f);
    // Compared exactly: the squash may only touch the renderer's visual fields, since the
    // transform is the body's own position.
    EXPECT_EQ(cubes[0]->transform.Position().y, 0.5f) << "the body does not move";
    Frames(FramesOf(FeedbackMotion::kSquash));
    EXPECT_EQ(look.visualScale, glm::vec3(1.0f));
    EXPECT_EQ(look.visualOffset, glm::vec3(0.0f));
    // No cube may still be tracked once its squash is over.
    EXPECT_EQ(Motion().CubesAnswered(), 0u);
}

TEST_F(FeedbackMotionTest, ACubeABallHitsFlashesUntilItBreaks) {
    Start("joc");
    // The ball is first sent along z at x -3, away from the cube, so the squash can finish before
    // any hit. Cell 7 5 is centred at 7 - 4.5 = 2.5 and 5 - 4.5 = 0.5, in line with the second
    // ball command, which starts at -1, 0.5 and moves along x.
    Run("frames 1\nball -3 0.5 0.1 3\ntap-cell 7 5");
    Frames(FramesOf(FeedbackMotion::kSquash));
    ASSERT_EQ(Cubes().size(), 1u);
    Run("ball -1 0.5 3 0");
    bool flashed = false;
    // 90 frames are 1.5 seconds, or 4.5 units at 3 units a second, enough to cover the 3.5 units
    // between the ball and the cube's centre.
    for (int i = 0; i < 90 && !flashed; ++i) {
        Frames(1);
        // Fetched again each frame because the hit destroys the cube and an older pointer would
        // dangle. If the cube goes before a flash was seen, the loop ends with `flashed` false and
        // the test fails.
        const std::vector<rg::GameObject*> cubes = Cubes();
        if (cubes.empty()) break;
        flashed = Look(cubes[0]).flash.a > 0.5f;
    }
    EXPECT_TRUE(flashed);
}

TEST_F(FeedbackMotionTest, ALostBallFlashesTheBoardsEdgesForAMoment) {
    Start("joc");
    Run("frames 1");
    rg::GameObject* strip = Motion().edges.at(0);
    EXPECT_FALSE(strip->ActiveSelf());
    // An x of 7 is beyond the 6 units that Bola::ForaDeLimits allows, so the ball counts as lost
    // at once.
    Run("ball 7 0.5 1 0\nframes 1");
    EXPECT_TRUE(strip->ActiveSelf());
    EXPECT_GT(Motion().edgeMaterial->color().a, 0.5f);
    Frames(FramesOf(FeedbackMotion::kEdgeFlash));
    EXPECT_FALSE(strip->ActiveSelf());
}

TEST_F(FeedbackMotionTest, ACollectedPickupBurstsInItsColour) {
    Start("joc");
    // The pickup lies where the ball is put, so it is collected within the two frames that follow.
    Run("frames 1\npickup CubsIlimitats -1 0.5\nball -1 0.5 3 0\nframes 2");
    FeedbackMotion& motion = Motion();
    EXPECT_TRUE(motion.Running(motion.BurstAge(), FeedbackMotion::kBurst));
    // Exact equality holds because the burst has to use the same colour as the table of bonus
    // kinds, not one of its own.
    EXPECT_EQ(motion.burstMaterial->color(), BonusKindOf(Bonuses::Bonus::CubsIlimitats).colour);
    for (rg::GameObject* sphere : motion.burst) EXPECT_TRUE(sphere->ActiveSelf());
    Frames(FramesOf(FeedbackMotion::kBurst));
    for (rg::GameObject* sphere : motion.burst) EXPECT_FALSE(sphere->ActiveSelf());
}

TEST_F(FeedbackMotionTest, ARefusedCubeShowsARedPreviewThatShakesWhereItWouldHaveGone) {
    Start("joc");
    std::string taps = "frames 1\n";
    // Ten taps, one for each cell of row 3, are all accepted, as the preview is still hidden after
    // them. The eleventh goes to an empty cell in row 6, so it is the number of cubes that gets it
    // refused, not the cell.
    for (int c = 0; c < 10; ++c) taps += "tap-cell " + std::to_string(c) + " 3\n";
    Run(taps);
    rg::GameObject* preview = Motion().refused;
    EXPECT_FALSE(preview->ActiveSelf());
    Run("tap-cell 4 6");
    ASSERT_TRUE(preview->ActiveSelf());
    const rg::Color red = Motion().refusedMaterial->color();
    EXPECT_GT(red.r, 0.9f);
    EXPECT_LT(red.g, 0.2f);
    // The shake runs along x only, around 4 - 4.5 = -0.5, while z stays at 1.5. The largest
    // distance over six frames is kept because a single frame may catch the preview crossing its
    // centre.
    float furthest = 0;
    for (int i = 0; i < 6; ++i) {
        const glm::vec3 p = preview->transform.Position();
        EXPECT_FLOAT_EQ(p.z, 6 - 4.5f);
        EXPECT_FLOAT_EQ(p.y, 0.5f);
        furthest = std::max(furthest, std::fabs(p.x - (4 - 4.5f)));
        Frames(1);
    }
    EXPECT_GT(furthest, 0.02f) << "it shakes";
    Frames(FramesOf(FeedbackMotion::kRefused));
    EXPECT_FALSE(preview->ActiveSelf());
}

// The rules play the same with the answers as without them.
TEST_F(FeedbackMotionTest, TheAnswersChangeNoRuleStateOfTheDump) {
    const char* script =
        "frames 1\ntap-cell 5 5\nball -2.5 0.5 3 0\npickup Alentir 1 -3\nseconds 3\ntap-cell 2 2\nseconds 2\n"
        "ball 7 0.5 1 0\nseconds 1\n";
    // Plays the script in a fresh game and returns the dump. The listeners have to go after Start,
    // which brings them in with the scene, and before the script raises its first event. The
    // second run gets them back through its own Start.
    auto finalState = [&](bool answered) {
        Start("joc");
        if (!answered)
            rg::CurrentScene()
                .FindWithTag(Tags::GameController)
                ->GetComponent<EventFeed>()
                ->listeners.RemoveAllListeners();
        Run(script);
        // The whole dump is compared, so a field added to it that depends on the effects would
        // have to be erased here as well.
        nlohmann::json state = State();
        state.erase("music");  // the effects themselves
        return state;
    };
    const nlohmann::json without = finalState(false);
    EXPECT_EQ(finalState(true), without);
}

// --- The UI: a held button and the timer's pulse as the draw list draws them -----------------

class FeedbackUiTest : public FeedbackMotionTest {
protected:
    // Rebuilds the whole draw list and returns the first quad whose centre is within one unit of
    // the reference, or null. Only centres are matched, because a held button changes size but not
    // centre. The pointer leads into `list`, so copy what you need before the next call.
    const rg::UiQuad* QuadAt(const rg::UiRect& reference) {
        std::string error;
        if (!fonts)
            fonts = rg::FontFaces::Create(rg::FontFaces::DefaultRegularFile(), rg::FontFaces::DefaultBoldFile(), error);
        // Quads are compared directly with RectTransform rects, so the picture size must be one at
        // which both use the same units.
        input.pictureW = 1080;
        input.pictureH = 1920;
        builder.Build(rg::CurrentScene(), input, *fonts, list);
        for (const rg::UiQuad& q : list.front.quads)
            if (std::fabs(q.rect.CenterX() - reference.CenterX()) < 1 &&
                std::fabs(q.rect.CenterY() - reference.CenterY()) < 1)
                return &q;
        return nullptr;
    }
    // Searches the list left by the last QuadAt call and builds nothing itself; before such a call
    // it finds no run and returns null.
    const rg::UiTextRun* RunOf(const rg::Text* text) {
        for (const rg::UiTextRun& run : list.front.texts)
            if (run.text == text) return &run;
        return nullptr;
    }
    std::unique_ptr<rg::FontFaces> fonts;
    rg::UiDrawInput input;
    rg::UiDrawListBuilder builder;
    rg::UiDrawList list;
};

TEST_F(FeedbackUiTest, AButtonHeldDownIsDrawnSlightlySmallerAboutItsCentre) {
    Start("menu");
    Run("frames 30");
    rg::GameObject* play = SceneIndex::Find()->Object("BtnJugar");
    ASSERT_NE(play, nullptr);
    const rg::UiRect rect = play->GetComponent<rg::RectTransform>()->rect;
    const rg::UiQuad* resting = QuadAt(rect);
    ASSERT_NE(resting, nullptr);
    // Copied out, since the next QuadAt call rebuilds the list that `resting` points into.
    const float width = resting->rect.w;
    Run("down " + std::to_string(rect.CenterX()) + " " + std::to_string(rect.CenterY()) + "\nframes 1");
    const rg::UiQuad* held = QuadAt(rect);
    ASSERT_NE(held, nullptr);
    // The shrink must lie between 1% and 10%: a button 400 wide would be drawn between 360 and
    // 396.
    EXPECT_LT(held->rect.w, width * 0.99f);
    EXPECT_GT(held->rect.w, width * 0.9f);
    Run("move 10 10\nup\nframes 1");  // released elsewhere: no click
    EXPECT_FLOAT_EQ(QuadAt(rect)->rect.w, width);
}

TEST_F(FeedbackUiTest, PassingARecordPulsesTheTimer) {
    Start("joc");
    Run("frames 1");
    Records& rec = *cj().rec;
    rec.sincronitzatAmbVantel = true;
    rec.OmpleRecordsAmbVantel({{"Ann", 5000, 5, "", "2027-01-01"}, {"Bo", 3000, 3, "", "2027-01-01"}});
    // Filling in the records must not pulse the timer by itself, hence the check for a scale of 1
    // before the time moves.
    Run("frames 2");
    const rg::Text* timer = cj().dp->Temps;
    const auto* rt = timer->gameObject().GetComponent<rg::RectTransform>();
    EXPECT_EQ(rt->visualScale, 1.0f);
    // 4000 lies between the two records, so the game passes the 3000 and not the 5000.
    cj().SetTempsJocForTests(Utils::IntToDateTime(4000));
    Run("frames 5");
    EXPECT_GT(rt->visualScale, 1.05f);
    // Called only to build the list for RunOf; the quad it returns is not used.
    QuadAt({});
    const rg::UiTextRun* run = RunOf(timer);
    ASSERT_NE(run, nullptr);
    EXPECT_GT(run->box.h, rt->rect.h * 1.05f) << "drawn larger";
    EXPECT_FLOAT_EQ(run->box.x, rt->rect.x) << "from its left edge, where the text starts";
    Frames(FramesOf(FeedbackMotion::kPulse));
    EXPECT_EQ(rt->visualScale, 1.0f);
}

}  // namespace
