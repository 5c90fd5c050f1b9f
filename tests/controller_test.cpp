// The controller's frame loop, touches, timers and back-key commands, through the real scene.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "field/Bonuses.h"
#include "game/Partida.h"
#include "platform/Facades.h"
#include "screen/DadesPantalla.h"
#include "screen/MenuConfirmacio.h"

namespace {

using Estat = ControladorJoc::Estat;

// Adds nothing to GameFixture, which supplies Start, Frames, Run, State and cj(). The tests call
// State() again after running frames, since an earlier result describes an earlier moment.
class Controller : public GameFixture {};

// Both modes run in one test on purpose: the second Start has to replace the menu's state, back
// action and visible screens left by the first.
TEST_F(Controller, StartsEachModeWithItsProfileStateAndBackAction) {
    Start("menu");
    Frames(1);
    auto s = State();
    EXPECT_EQ(s["estat"], "MenuPrincipal");
    EXPECT_EQ(s["accioBack"], "SortirJoc_Click");
    EXPECT_EQ(s["accioBackAnterior"], "DoNothing");
    EXPECT_EQ(s["velocitatBola"], 300);
    EXPECT_EQ(s["numCubsDisponibles"], 10.0);
    EXPECT_EQ(s["numBoles"], 1);
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_EQ(s["labels"]["TextCubsDisponibles"], "10/10");
    EXPECT_TRUE(cj().dp->PantallaMenuPrincipal->ActiveSelf());
    EXPECT_FALSE(cj().dp->UIPartida->ActiveSelf());
    EXPECT_FALSE(cj().bs->bonusBarreresActiu);

    Start("joc");
    Frames(1);
    s = State();
    EXPECT_EQ(s["estat"], "Jugant");
    EXPECT_EQ(s["accioBack"], "Pausa");
    EXPECT_EQ(s["tipusPartida"], "Joc");
    EXPECT_TRUE(cj().dp->UIPartida->ActiveSelf());
    EXPECT_FALSE(cj().dp->PantallaMenuPrincipal->ActiveSelf());
    EXPECT_TRUE(cj().bs->bonusBarreresActiu) << "every game starts with the walls bonus";
}

TEST_F(Controller, SpeedRisesByOnePerWholeSecondInMenuAndPlayAndALongFrameCatchesUp) {
    // Quarter-second frames keep the sums exact.
    for (const char* mode : {"menu", "joc"}) {
        Start(mode);
        // Four frames bring the timer to 1.0, but each tests it before adding its own time, so the
        // step to 301 waits for the fifth frame, which leaves 0.25 on the timer.
        Frames(4, 0.25f);
        EXPECT_EQ(cj().velocitatBola, 300) << mode << ": the timer is tested before the frame time is added";
        Frames(1, 0.25f);
        EXPECT_EQ(cj().velocitatBola, 301) << mode;
        // This frame tests 0.25, takes no step and then adds 2.5. The next one finds 2.75, which
        // holds two whole seconds, and goes from 301 to 303.
        Frames(1, 2.5f);
        EXPECT_EQ(cj().velocitatBola, 301) << mode;
        Frames(1, 0.25f);
        EXPECT_EQ(cj().velocitatBola, 303) << mode << ": the frame of 2.5 s adds 2 on the next test";
        EXPECT_EQ(State()["labels"]["Velocitat"], "303");
    }
}

// Rounding happens per frame and not on the sum: 1/60 s is 16.67 ms and counts as 17, so sixty
// frames give 60 x 17 = 1020 and not 1000. Half a millisecond rounds up to 1.
TEST_F(Controller, GameTimeGrowsByTheRoundedMillisecondsOfEachFrame) {
    const struct {
        float dt;
        int frames;
        int ms;
    } cases[] = {{1.0f / 60, 1, 17}, {0.0164f, 1, 16}, {0.0005f, 1, 1}, {1.0f / 60, 60, 1020}};
    for (const auto& c : cases) {
        Start("joc");
        Frames(1, 0);  // the first frame places the initial pickups before any time counts
        Frames(c.frames, c.dt);
        EXPECT_EQ(State()["tempsJocMs"], c.ms) << "dt " << c.dt << " x" << c.frames;
    }
    Start("menu");
    Frames(30);
    EXPECT_EQ(State()["tempsJocMs"], 0) << "the menu does not count game time";
}

TEST_F(Controller, StockIsClampedOnReadAndRefillsAtOneCubePerSecond) {
    Start("joc");
    Frames(1);
    cj().NumCubsDisponibles(9.95f);
    Frames(1, 0.1f);  // writes 10.05; the stock bar reads it back through the clamping getter
    EXPECT_EQ(cj().NumCubsDisponiblesGuardat(), 10.0f);
    EXPECT_EQ(State()["labels"]["TextCubsDisponibles"], "10/10");

    cj().NumCubsDisponibles(2.0f);
    // Thirty frames of 1/60 s are half a second, worth half a cube: 2.0 becomes 2.5. The label
    // shows whole cubes only, and the comparison allows for the rounding of thirty small
    // additions.
    Frames(30);
    EXPECT_NEAR(cj().NumCubsDisponibles(), 2.5f, 1e-3);
    EXPECT_EQ(State()["labels"]["TextCubsDisponibles"], "2/10");
    cj().NumCubsDisponibles(-3.0f);
    EXPECT_EQ(cj().NumCubsDisponibles(), 0.0f);
}

// The limit is one whole cube: 0.99 is refused with the error pattern, 3.0 is not. While paused,
// even a sufficient stock is left untouched.
TEST_F(Controller, PointerUpWithoutAWholeCubeVibratesTheErrorInAnyStateAndKeepsTheStock) {
    Start("joc", R"({"NoEsLaPrimeraPartida":1,"Vibracio":1})");
    Frames(1);
    const nlohmann::json error = {0, 20, 80, 20};
    struct Case {
        bool paused;
        float stock;
        bool errorExpected;
    };
    for (const Case& c : {Case{false, 0.99f, true}, Case{true, 0.5f, true}, Case{true, 3.0f, false}}) {
        // The back key toggles, so it is pressed only when the current state differs from the
        // wanted one. Over the three cases that happens once, before the second.
        if (c.paused != (cj().estat == Estat::Pausa)) Run("back\nframes 1");
        cj().NumCubsDisponibles(c.stock);
        // Vibrations pile up over the cases, so each is judged by how much the list grows.
        const size_t before = State()["vibrations"].size();
        cj().AreaClickablePosarCub_OnPointerDown();
        cj().AreaClickablePosarCub_OnPointerUp();
        const auto vibrations = State()["vibrations"];
        EXPECT_EQ(vibrations.size(), before + (c.errorExpected ? 1 : 0))
            << "paused " << c.paused << " stock " << c.stock;
        if (c.errorExpected) {
            EXPECT_EQ(vibrations.back(), error);
        }
        // No frame runs between setting the stock and this check, so refilling cannot blur the
        // exact comparison.
        EXPECT_EQ(cj().NumCubsDisponiblesGuardat(), c.stock);
        EXPECT_FALSE(cj().pointerADins);
    }
}

// Covers both ways to a vibration: the refused placement and a direct call to Vibrar.
TEST_F(Controller, WithVibrationOffNothingVibrates) {
    Start("joc", R"({"NoEsLaPrimeraPartida":1,"Vibracio":0})");
    Frames(1);
    cj().NumCubsDisponibles(0.5f);
    cj().AreaClickablePosarCub_OnPointerUp();
    cj().Vibrar(500);
    EXPECT_TRUE(State()["vibrations"].empty());
}

TEST_F(Controller, TimersKeepTheirRemaindersAcrossAPause) {
    Start("joc");
    Frames(3, 0.25f);
    // Three frames and this one add up to 1.0 on the speed timer. The step is due but not yet
    // taken when the pause begins, which makes a lost or repeated remainder visible.
    Run("dt 0.25\nback\nframes 1");  // the frame that takes the back key still runs as play
    ASSERT_EQ(cj().estat, Estat::Pausa);
    const float speedTimer = cj().DeltaTimeAumentarVelocitat();
    const float pickupTimer = cj().DeltaTimeGameobjectBonus();
    const int ms = State()["tempsJocMs"];
    EXPECT_EQ(speedTimer, 1.0f);
    Run("frames 20");
    EXPECT_EQ(cj().DeltaTimeAumentarVelocitat(), speedTimer);
    EXPECT_EQ(cj().DeltaTimeGameobjectBonus(), pickupTimer);
    EXPECT_EQ(State()["tempsJocMs"], ms);
    EXPECT_EQ(cj().velocitatBola, 300);
    // The timer still holds 1.0 after twenty paused frames. The frame that takes the back key does
    // not test it; the one after does, and gives 301.
    Run("back\nframes 1");
    EXPECT_EQ(cj().estat, Estat::Jugant);
    EXPECT_EQ(cj().velocitatBola, 300) << "the continue frame runs paused; the step comes on the next one";
    Run("frames 1");
    EXPECT_EQ(cj().velocitatBola, 301);
}

TEST_F(Controller, BackKeyAlternatesPauseAndContinueWithTheirBackActions) {
    Start("joc");
    Frames(1);
    Run("back\nframes 1");
    auto s = State();
    EXPECT_EQ(s["estat"], "Pausa");
    EXPECT_EQ(s["timeScale"], 0.0);
    EXPECT_EQ(s["accioBack"], "Continuar");
    EXPECT_EQ(s["accioBackAnterior"], "MainMenu_Click");
    EXPECT_TRUE(cj().dp->PantallaPausa->ActiveSelf());
    Run("back\nframes 1");
    s = State();
    EXPECT_EQ(s["estat"], "Jugant");
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_EQ(s["accioBack"], "Pausa");
    EXPECT_EQ(s["accioBackAnterior"], "MainMenu_Click");
    EXPECT_FALSE(cj().dp->PantallaPausa->ActiveSelf());
    // Three presses starting from play end in pause; an even number would end in play again.
    Run("back\nframes 1\nback\nframes 1\nback\nframes 1");
    EXPECT_EQ(State()["estat"], "Pausa");
}

TEST_F(Controller, RestartAndMainMenuClicksDoNothingInPlayAndRestartKeepsTheGameModeAtTimeScaleOne) {
    Start("joc");
    Frames(1);
    // In play both clicks are ignored: neither a reload nor the confirmation screen follows.
    cj().Reiniciar_Click();
    cj().MainMenu_Click();
    Frames(1);
    EXPECT_EQ(State()["estat"], "Jugant");
    EXPECT_FALSE(cj().mc->pantallaConfirmacio->ActiveSelf());

    Run("back\nframes 1");
    const int64_t loads = rg::CurrentScene().LoadCount();
    // Calls the restart itself, not its click handler, from a pause where the time scale is 0. The
    // new game has to set it back to 1, or it would stand still.
    cj().Reiniciar();
    Frames(2);
    EXPECT_EQ(rg::CurrentScene().LoadCount(), loads + 1);
    auto s = State();
    EXPECT_EQ(s["estat"], "Jugant");
    EXPECT_EQ(s["tipusPartida"], "Joc");
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_EQ(s["tempsJocMs"], 17) << "one frame of the new game";
}

TEST_F(Controller, PlayFromTheMenuLoadsAGameAndMainMenuReturnsToTheMenu) {
    Start("menu");
    Frames(1);
    Run("click BtnJugar\nframes 1");
    EXPECT_EQ(State()["estat"], "Jugant");
    EXPECT_TRUE(Partida::EsTipusJoc());
    // Goes straight to the action without the click handler, which does nothing during play.
    cj().MainMenu();
    Frames(2);
    EXPECT_EQ(State()["estat"], "MenuPrincipal");
}

TEST_F(Controller, LosingTheLastBallEndsTheGameAndTheScreenComesUpHalfASecondLater) {
    Start("joc", R"({"NoEsLaPrimeraPartida":1,"Vibracio":1})");
    Frames(1);
    // The result arrives over two frames: after the first the ball count is 0, after the second
    // the state is JocAcabat.
    for (rg::GameObject* b : rg::CurrentScene().FindGameObjectsWithTag(Tags::Bola)) rg::Destroy(b);
    Frames(1);
    EXPECT_EQ(cj().numBoles, 0);
    Frames(1);
    auto s = State();
    EXPECT_EQ(s["estat"], "JocAcabat");
    EXPECT_EQ(s["vibrations"].back(), (nlohmann::json{0, 500}));
    const int ms = s["tempsJocMs"];
    EXPECT_FALSE(cj().dp->PantallaGameOver->ActiveSelf());
    // 29 frames of 1/60 s stay just under half a second and two more pass it, so the check does
    // not depend on which side of the limit the thirtieth frame falls.
    Frames(29);
    EXPECT_FALSE(cj().dp->PantallaGameOver->ActiveSelf());
    EXPECT_EQ(State()["tempsJocMs"], ms) << "game time stops with the last ball";
    Frames(2);
    s = State();
    EXPECT_TRUE(cj().dp->PantallaGameOver->ActiveSelf());
    // Time is stopped only once the screen is up; stopped earlier, the half-second wait could not
    // be seen to run in game frames.
    EXPECT_EQ(s["timeScale"], 0.0);
    EXPECT_EQ(s["accioBack"], "MainMenu_Click");
    EXPECT_EQ(s["accioBackAnterior"], "MainMenu_Click");
    EXPECT_FALSE(s["hasGuardatPuntuacio"]);
}

// Vibration is switched on in this profile, so the empty list below comes from the menu and not
// from the setting. The count grows by exactly one: the reload must not repeat on the following
// frames.
TEST_F(Controller, LosingTheMenuBallReloadsTheMenuWithoutVibrationOrGameOver) {
    Start("menu", R"({"NoEsLaPrimeraPartida":1,"Vibracio":1})");
    Frames(1);
    const int64_t loads = rg::CurrentScene().LoadCount();
    for (rg::GameObject* b : rg::CurrentScene().FindGameObjectsWithTag(Tags::Bola)) rg::Destroy(b);
    Frames(3);
    EXPECT_EQ(rg::CurrentScene().LoadCount(), loads + 1);
    EXPECT_EQ(State()["estat"], "MenuPrincipal");
    EXPECT_TRUE(State()["vibrations"].empty());
    EXPECT_EQ(rg::Time::timeScale(), 1.0f);
}

TEST_F(Controller, TheFirstRunOpensTheInstructionsOnceAndStoresTheMarker) {
    Start("menu", "");
    Frames(1);
    EXPECT_TRUE(cj().dp->PantallaInstruccions->ActiveSelf());
    EXPECT_EQ(State()["accioBack"], "TancarInstruccions");
    // Loads the menu a second time with the instructions still open; the marker is checked by its
    // effect, that they stay closed.
    cj().MainMenu();
    Frames(2);
    EXPECT_FALSE(cj().dp->PantallaInstruccions->ActiveSelf()) << "a reload in the same run does not reopen them";
}

}  // namespace
