// The back key through every screen: the action each screen installs, what the back key and the
// confirmation dialog then do, the restart and main-menu controls in each state, the first-run
// instructions and the pause when the window loses the focus. Through the real scene's controls.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "ScreensFixture.h"
#include "platform/Facades.h"
#include "platform/anim/Animator.h"

namespace {

// Drives the real scene with short text scripts and compares what the player would meet with what
// the controls should leave behind. Start loads a scene in a given mode, Frames lets it settle,
// Steps plays clicks, touches and keys, and then Back, Anterior, Shown, Label and State read the
// result. The back key has one current action and one remembered action, and screens replace and
// restore the two as they open and close. Where a state is awkward to reach through the controls,
// a test sets a flag or calls a handler on the controller from cj(), after Start and the steps
// that lead up to it.
class ScreensBack : public ScreensFixture {};

// Opening and closing a plain screen swaps the two actions: the instructions on the menu give
// TancarInstruccions with SortirJoc_Click behind it, and closing them gives the reverse. Two cases
// differ. Pausing leaves MainMenu_Click as the previous action, not Pausa, and it is still there
// after continuing. Closing the confirmation dialog restores the action beneath it but leaves
// DoNothing as the previous one.
TEST_F(ScreensBack, EveryScreenInstallsItsBackActionAndRemembersThePreviousOne) {
    const struct {
        const char* mode;
        // Commands separated by newlines. A back is followed by a frame so that the key is handled
        // before the checks, while a click runs its own frames and needs none after it.
        const char* steps;
        const char* accioBack;
        const char* anterior;
        // These lists name just the objects that tell the states apart; an object in neither list
        // is not checked. A screen opened over another leaves the lower one shown, as with the
        // scores over the game-over screen.
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"menu", "", "SortirJoc_Click", "DoNothing", {"PantallaMenuPrincipal"}, {"UIPartida"}},
        {"joc", "", "Pausa", "DoNothing", {"UIPartida"}, {"PantallaMenuPrincipal", "PantallaPausa"}},
        {"joc", "back\nframes 1", "Continuar", "MainMenu_Click", {"PantallaPausa"}, {}},
        {"joc", "back\nframes 1\nclick BtnContinuar", "Pausa", "MainMenu_Click", {"UIPartida"}, {"PantallaPausa"}},
        {"joc", "lose", "MainMenu_Click", "MainMenu_Click", {"PantallaGameOver", "BtnContinuarVideo"}, {}},
        {"joc", "lose\nvideo", "Pausa", "MainMenu_Click", {"UIPartida"}, {"PantallaGameOver", "PantallaPausa"}},
        {"menu", "click BtnInstruccions", "TancarInstruccions", "SortirJoc_Click", {"PantallaInstruccions"}, {}},
        {"menu",
         "click BtnInstruccions\nclick BtnTancarInstruccions",
         "SortirJoc_Click",
         "TancarInstruccions",
         {"PantallaMenuPrincipal"},
         {"PantallaInstruccions"}},
        {"joc",
         "back\nframes 1\nclick BtnInstruccionsPausa",
         "TancarInstruccions",
         "Continuar",
         {"PantallaInstruccions", "PantallaPausa"},
         {}},
        {"joc",
         "back\nframes 1\nclick BtnInstruccionsPausa\nclick BtnTancarInstruccions",
         "Continuar",
         "TancarInstruccions",
         {"PantallaPausa"},
         {"PantallaInstruccions"}},
        {"menu", "click BtnPuntuacions", "TancarPuntuacions", "SortirJoc_Click", {"PantallaPuntuacions"}, {}},
        {"menu",
         "click BtnPuntuacions\nclick BtnTancarPuntuacions",
         "SortirJoc_Click",
         "TancarPuntuacions",
         {"PantallaMenuPrincipal"},
         {"PantallaPuntuacions"}},
        {"joc",
         "lose\nclick BtnPuntuacionsGameOver",
         "TancarPuntuacions",
         "MainMenu_Click",
         {"PantallaPuntuacions", "PantallaGameOver"},
         {}},
        {"joc",
         "lose\nclick BtnPuntuacionsGameOver\nclick BtnTancarPuntuacions",
         "MainMenu_Click",
         "TancarPuntuacions",
         {"PantallaGameOver"},
         {"PantallaPuntuacions"}},
        {"menu", "click BtnCredits", "TancarCredits", "SortirJoc_Click", {"PantallaCredits"}, {}},
        {"menu",
         "click BtnCredits\nclick BtnTancarCredits",
         "SortirJoc_Click",
         "TancarCredits",
         {},
         {"PantallaCredits"}},
        {"menu",
         "click BtnOcultarMenu",
         "MostrarMenu",
         "SortirJoc_Click",
         {"BtnMostrarMenu", "BtnActivarGirCamera"},
         {"PantallaMenuPrincipal"}},
        {"menu",
         "click BtnOcultarMenu\nclick BtnMostrarMenu",
         "SortirJoc_Click",
         "MostrarMenu",
         {"PantallaMenuPrincipal"},
         {"BtnMostrarMenu", "BtnActivarGirCamera"}},
        {"menu", "back\nframes 1", "DestruirPantalla", "SortirJoc_Click", {"pantallaConfirmacio"}, {}},
        {"menu",
         "back\nframes 1\nclick btnNo",
         "SortirJoc_Click",
         "DoNothing",
         {"PantallaMenuPrincipal"},
         {"pantallaConfirmacio"}},
        {"joc",
         "back\nframes 1\nclick BtnMenuPrincipalPausa",
         "DestruirPantalla",
         "Continuar",
         {"pantallaConfirmacio", "PantallaPausa"},
         {}},
        {"joc",
         "back\nframes 1\nclick BtnMenuPrincipalPausa\nback\nframes 1",
         "Continuar",
         "DoNothing",
         {"PantallaPausa"},
         {"pantallaConfirmacio"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + ": " + c.steps);
        // A fresh scene for each row, so the actions and screens left by one row cannot satisfy or
        // spoil the next.
        Start(c.mode);
        Frames(1);
        Steps(c.steps);
        EXPECT_EQ(Back(), c.accioBack);
        EXPECT_EQ(Anterior(), c.anterior);
        // The checks don't stop at the first failure, and the streamed name tells which object of
        // the row was wrong.
        for (const char* name : c.shown) EXPECT_TRUE(Shown(name)) << name;
        for (const char* name : c.hidden) EXPECT_FALSE(Shown(name)) << name;
    }
}

// Two screens are stacked here, and one press must peel off one layer. The first back runs
// TancarInstruccions and leaves the game paused; the second finds Continuar restored and resumes
// it.
TEST_F(ScreensBack, BackInTheInstructionsOpenedFromPauseClosesThemAndASecondBackContinues) {
    Start("joc");
    Frames(1);
    Steps("back\nframes 1\nclick BtnInstruccionsPausa\nback\nframes 1");
    EXPECT_FALSE(Shown("PantallaInstruccions"));
    EXPECT_TRUE(Shown("PantallaPausa"));
    EXPECT_EQ(State()["estat"], "Pausa");
    Steps("back\nframes 1");
    EXPECT_FALSE(Shown("PantallaPausa"));
    EXPECT_EQ(State()["estat"], "Jugant");
    // Hiding the pause screen is not enough to resume: pausing sets the time scale to 0, so the
    // game would stay frozen if continuing did not put it back to 1.
    EXPECT_EQ(State()["timeScale"], 1.0);
}

// Closing the scores restores MainMenu_Click, the game-over screen's own back action, so the
// second back means leaving. Whether that asks first depends on hasGuardatPuntuacio.
TEST_F(ScreensBack, ScoresFromGameOverThenBackTwiceAsksOnlyWhileTheScoreIsUnsaved) {
    Start("joc");
    Frames(1);
    Steps("lose\nclick BtnPuntuacionsGameOver\nback\nframes 1");
    EXPECT_FALSE(Shown("PantallaPuntuacions"));
    EXPECT_TRUE(Shown("PantallaGameOver"));
    Steps("back\nframes 1");
    EXPECT_TRUE(Shown("pantallaConfirmacio"));
    EXPECT_EQ(Label("TextTitolConfirmacio"), "Score not saved");
    EXPECT_EQ(Label("TextConfirmacio"), "You haven't saved your score. Are you sure you want to quit?");
    // The extra frame lets the scene load that "yes" requested take place before the state is
    // read.
    Steps("click btnSi\nframes 1");
    EXPECT_EQ(State()["estat"], "MenuPrincipal") << "yes goes to the main menu";

    Start("joc");
    Frames(1);
    Steps("lose\nclick BtnPuntuacionsGameOver\nback\nframes 1");
    // Set by hand in place of saving a score through the screen, and before the second back,
    // because that press is what reads it.
    cj().hasGuardatPuntuacio = true;
    // Taken just before the press and compared as a difference, so the loads made by Start don't
    // matter.
    const int64_t loads = rg::CurrentScene().LoadCount();
    Steps("back\nframes 1");
    EXPECT_EQ(rg::CurrentScene().LoadCount(), loads + 1) << "a saved score leaves at once";
    EXPECT_EQ(State()["estat"], "MenuPrincipal");
    EXPECT_EQ(State()["timeScale"], 1.0);
}

// Each closer must cancel without side effects: the dialog goes, the game stays paused and no
// scene is loaded. Back to Continuar matters most, since a DestruirPantalla left behind would make
// the next back act on a dialog that is gone.
TEST_F(ScreensBack, EveryWayOfAnsweringNoClosesTheDialogAndRestoresThePauseBackAction) {
    // The last closer is a raw press and release at (540, 300), which lies outside the dialog's
    // box, where btnFons is clicked by name in the second.
    const char* closers[] = {"click btnNo", "click btnFons", "back\nframes 1", "down 540 300\nframes 1\nup\nframes 1"};
    for (const char* closer : closers) {
        SCOPED_TRACE(closer);
        Start("joc");
        Frames(1);
        Steps("back\nframes 1\nclick BtnMenuPrincipalPausa");
        ASSERT_TRUE(Shown("pantallaConfirmacio"));
        EXPECT_EQ(Label("TextTitolConfirmacio"), "Return to main menu");
        // The same gesture as the raw closer but at y 1000, inside the box. It shows that the
        // position decides, not the mere touch, and it must leave the dialog open for the closer
        // that follows.
        Steps("down 540 1000\nframes 1\nup\nframes 1");
        EXPECT_TRUE(Shown("pantallaConfirmacio")) << "a touch inside the box answers nothing";
        const int64_t loads = rg::CurrentScene().LoadCount();
        Steps(closer);
        EXPECT_FALSE(Shown("pantallaConfirmacio"));
        EXPECT_EQ(Back(), "Continuar");
        EXPECT_EQ(Anterior(), "DoNothing");
        EXPECT_EQ(State()["estat"], "Pausa");
        EXPECT_EQ(rg::CurrentScene().LoadCount(), loads) << "the main-menu action did not run";
    }
}

// The main-menu question is refused before the restart question is accepted. If the first
// question's action stayed attached to the dialog, "yes" would also run it, and the load count or
// the resulting mode would give it away.
TEST_F(ScreensBack, YesRunsOnlyTheActionOfTheLatestQuestionAndARestartKeepsTheGameAtTimeScaleOne) {
    Start("joc");
    Frames(1);
    Steps("back\nframes 1\nclick BtnMenuPrincipalPausa\nclick btnNo\nclick BtnReiniciarPausa");
    EXPECT_EQ(Label("TextTitolConfirmacio"), "Restart");
    EXPECT_EQ(Label("TextConfirmacio"), "Are you sure you want to restart the current game?");
    const int64_t loads = rg::CurrentScene().LoadCount();
    Steps("click btnSi\nframes 1");
    // Exactly one load: none would mean that the restart was lost, two that the refused action ran
    // as well.
    EXPECT_EQ(rg::CurrentScene().LoadCount(), loads + 1);
    const auto s = State();
    EXPECT_EQ(s["tipusPartida"], "Joc");
    EXPECT_EQ(s["estat"], "Jugant");
    // The restart was asked for from the pause, where the scale is 0, so the new game must not
    // inherit it.
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_EQ(s["accioBack"], "Pausa");
}

// One scene serves the whole loop, so each press starts from the state the last one left. Presses
// 1 and 3 pause with scale 0, presses 2 and 4 resume with scale 1; the second round shows that
// resuming installs Pausa again.
TEST_F(ScreensBack, RepeatedBackInPlayAlternatesThePauseScreen) {
    Start("joc");
    Frames(1);
    for (int i = 1; i <= 4; ++i) {
        Steps("back\nframes 1");
        const bool paused = i % 2 == 1;
        EXPECT_EQ(Shown("PantallaPausa"), paused) << "back #" << i;
        EXPECT_EQ(State()["timeScale"], paused ? 0.0 : 1.0) << "back #" << i;
    }
}

TEST_F(ScreensBack, HidingTheMenuShowsExactlyItsTwoButtonsThenBackRestoresTheMenuAndAsksToQuit) {
    Start("menu");
    Frames(1);
    // The names active before the click. Those in the later list that are missing here are what
    // the click made appear, so an unexpected extra object fails the comparison too.
    const nlohmann::json before = State()["active"];
    Steps("click BtnOcultarMenu");
    const nlohmann::json after = State()["active"];
    std::vector<std::string> appeared, remaining;
    for (const auto& name : after)
        if (std::find(before.begin(), before.end(), name) == before.end()) appeared.push_back(name);
    // The vectors are compared in order, so the two buttons must also be listed in this sequence.
    EXPECT_EQ(appeared, (std::vector<std::string>{"BtnMostrarMenu", "BtnActivarGirCamera"}));
    for (const char* gone : {"PantallaMenuPrincipal", "BtnJugar", "BtnSortir", "BtnOcultarMenu"})
        EXPECT_FALSE(Shown(gone)) << gone;
    EXPECT_TRUE(cj().relax);

    auto* orbit = cj().dp->GiradorCamera->GetComponent<rg::Animator>();
    // The camera may start turning or still; the test needs only that one click inverts the state
    // and a second restores it.
    const bool turning = orbit->IsEnabled();
    Steps("click BtnActivarGirCamera");
    EXPECT_EQ(orbit->IsEnabled(), !turning);
    Steps("click BtnActivarGirCamera");
    EXPECT_EQ(orbit->IsEnabled(), turning);

    Steps("back\nframes 1");
    EXPECT_TRUE(Shown("PantallaMenuPrincipal"));
    EXPECT_FALSE(Shown("BtnMostrarMenu"));
    EXPECT_FALSE(Shown("BtnActivarGirCamera"));
    EXPECT_FALSE(cj().relax);
    Steps("back\nframes 1");
    EXPECT_TRUE(Shown("pantallaConfirmacio"));
    EXPECT_EQ(Label("TextTitolConfirmacio"), "Exit");
    Steps("click btnSi");
    EXPECT_TRUE(rg::Application::QuitRequested());
}

// In a web page there is nothing to quit to: no Exit button, and back on the menu asks nothing.
TEST_F(ScreensBack, WhereNothingCanQuitTheMenuOffersNoExit) {
    // Set before Start so that the scene comes up under it, and set back before the second Start
    // below.
    canQuit = false;
    Start("menu");
    Frames(1);
    EXPECT_TRUE(Shown("BtnJugar"));
    EXPECT_FALSE(Shown("BtnSortir"));
    // Hiding and restoring the menu shows its buttons again, and that path must not bring the Exit
    // button back.
    Steps("click BtnOcultarMenu\nback\nframes 1");
    EXPECT_TRUE(Shown("PantallaMenuPrincipal"));
    EXPECT_FALSE(Shown("BtnSortir"));
    Steps("back\nframes 1");
    EXPECT_FALSE(Shown("pantallaConfirmacio"));
    EXPECT_FALSE(rg::Application::QuitRequested());

    canQuit = true;  // the next run of the application can quit again
    Start("menu");
    Frames(1);
    EXPECT_TRUE(Shown("BtnSortir"));
}

// A page that leaves through the browser's history: still no Exit button, but the back key (the
// phone's back gesture) on the menu asks to quit, and only "yes" quits.
TEST_F(ScreensBack, InAPageThatCanLeaveBackOnTheMenuAsksAndOnlyYesLeaves) {
    canQuit = false;
    // The two flags work separately: canQuit decides whether the button is offered, while this one
    // makes back ask even without the button.
    quitLeavesPage = true;
    Start("menu");
    Frames(1);
    EXPECT_FALSE(Shown("BtnSortir"));
    Steps("back\nframes 1");
    // Stops here on failure, because the next steps click buttons that belong to the dialog.
    ASSERT_TRUE(Shown("pantallaConfirmacio"));
    EXPECT_EQ(Label("TextTitolConfirmacio"), "Exit");
    Steps("click btnNo\nframes 1");
    EXPECT_FALSE(Shown("pantallaConfirmacio"));
    EXPECT_FALSE(rg::Application::QuitRequested());
    Steps("back\nframes 1\nclick btnSi");
    EXPECT_TRUE(rg::Application::QuitRequested());
}

// Both handlers follow one pattern: nothing on the menu or in running play, a question in a pause,
// and after a loss a question or a reload depending on the saved flag. After a loss the two share
// the title "Score not saved", whereas in a pause each has its own.
TEST_F(ScreensBack, RestartAndMainMenuAskOrActByState) {
    enum class Then { Nothing, Ask, Reload };
    const struct {
        const char* mode;
        const char* steps;
        bool saved;
        bool restart;  // Reiniciar_Click, else MainMenu_Click
        Then then;
        const char* detail;  // the dialog's title, or the scene mode after the reload
    } cases[] = {
        {"menu", "", false, true, Then::Nothing, ""},
        {"menu", "", false, false, Then::Nothing, ""},
        {"joc", "", false, true, Then::Nothing, ""},
        {"joc", "", false, false, Then::Nothing, ""},
        {"joc", "back\nframes 1", false, true, Then::Ask, "Restart"},
        {"joc", "back\nframes 1", false, false, Then::Ask, "Return to main menu"},
        {"joc", "lose", false, true, Then::Ask, "Score not saved"},
        {"joc", "lose", false, false, Then::Ask, "Score not saved"},
        {"joc", "lose", true, true, Then::Reload, "Joc"},
        {"joc", "lose", true, false, Then::Reload, "Menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " [" + c.steps + "] saved " + std::to_string(c.saved) +
                     (c.restart ? " Reiniciar_Click" : " MainMenu_Click"));
        Start(c.mode);
        Frames(1);
        Steps(c.steps);
        // Written after the steps, so the row's value is the one the handler sees.
        cj().hasGuardatPuntuacio = c.saved;
        const std::string estat = State()["estat"];
        const int64_t loads = rg::CurrentScene().LoadCount();
        // Called directly and not through a button, so the handlers are also tried in states where
        // the screen holding their buttons is hidden.
        if (c.restart) cj().Reiniciar_Click();
        else cj().MainMenu_Click();
        Frames(1);
        const auto s = State();
        // Also proves that a question alone loads nothing: the count may rise by 1 for Reload and
        // by 0 for the other two outcomes.
        EXPECT_EQ(rg::CurrentScene().LoadCount(), loads + (c.then == Then::Reload ? 1 : 0));
        EXPECT_EQ(Shown("pantallaConfirmacio"), c.then == Then::Ask);
        if (c.then == Then::Nothing) {
            EXPECT_EQ(s["estat"], estat);
        }
        if (c.then == Then::Ask) {
            EXPECT_EQ(s["labels"]["TextTitolConfirmacio"], c.detail);
            EXPECT_EQ(s["accioBack"], "DestruirPantalla");
        }
        if (c.then == Then::Reload) {
            EXPECT_EQ(s["tipusPartida"], c.detail);
            EXPECT_EQ(s["timeScale"], 1.0);
        }
    }
}

TEST_F(ScreensBack, TheVeryFirstRunOpensTheInstructionsAndTheNextRunDoesNot) {
    Start("menu", "");
    Frames(1);
    EXPECT_TRUE(Shown("PantallaInstruccions"));
    // Read after the first run has had its frame and before the second Start, which receives this
    // very text. The second run therefore depends on what the game really stored, not on a
    // hand-written copy.
    std::ifstream stored(dir / "prefs.json");
    const std::string prefs{std::istreambuf_iterator<char>(stored), {}};
    ASSERT_NE(prefs.find("NoEsLaPrimeraPartida"), std::string::npos);

    Start("menu", prefs);
    Frames(1);
    EXPECT_FALSE(Shown("PantallaInstruccions"));
    EXPECT_EQ(Back(), "SortirJoc_Click");
}

TEST_F(ScreensBack, LosingTheFocusPausesARunningGameOnlyAndFindsTheControllerAfterAReload) {
    Start("joc");
    Frames(1);
    // Takes effect at once: the state is read with no frame in between.
    rg::Application::NotifyFocusLost();
    EXPECT_EQ(State()["estat"], "Pausa");
    EXPECT_TRUE(Shown("PantallaPausa"));
    EXPECT_EQ(Back(), "Continuar");
    EXPECT_EQ(Anterior(), "MainMenu_Click");
    rg::Application::NotifyFocusLost();
    EXPECT_EQ(Anterior(), "MainMenu_Click") << "a paused game is left alone";

    cj().Reiniciar();
    // Reiniciar skips the question, and the frames let the new scene come up.
    Frames(2);
    // The old scene was paused, so without this stop a reload that failed to happen would let the
    // next check pass on the old "Pausa".
    ASSERT_EQ(State()["estat"], "Jugant");
    rg::Application::NotifyFocusLost();
    EXPECT_EQ(State()["estat"], "Pausa") << "the reloaded scene's controller pauses";
    EXPECT_EQ(rg::Time::timeScale(), 0.0f);

    // Resumes first, so the loss happens in running play. The finished game must then keep its
    // state and not get a pause screen over the game-over one.
    Steps("click BtnContinuar\nlose");
    rg::Application::NotifyFocusLost();
    EXPECT_EQ(State()["estat"], "JocAcabat");
    EXPECT_FALSE(Shown("PantallaPausa"));

    Start("menu");
    Frames(1);
    rg::Application::NotifyFocusLost();
    EXPECT_EQ(State()["estat"], "MenuPrincipal");
    EXPECT_EQ(Back(), "SortirJoc_Click");
}

}  // namespace
