// The HUD and the game-over widgets through a played game: the cube stock, the speed colour, the
// record to beat, the bonus wheels, the mute and vibration switches and the name field.
#include <gtest/gtest.h>

#include <fstream>

#include "ScreensFixture.h"
#include "field/Bonuses.h"
#include "platform/anim/Animator.h"
#include "platform/ui/UiComponents.h"
#include "scores/Records.h"
#include "screen/Audio.h"
#include "screen/Colors.h"
#include "texts/Literals.h"

namespace {

// Each test starts a scene first, then reaches the HUD through cj().dp and drives the game with
// Frames, Steps or direct calls. The frame counts below work at 60 frames a second, so 30 frames
// are half a second.
class ScreensHud : public ScreensFixture {
protected:
    DadesPantalla& dp() { return *cj().dp; }
    // Replaces the record list with one row for each time, given from best to worst: with {5000,
    // 3000, 1000} the 1000 ms row is place 3. The row also carries whole seconds, cut by integer
    // division, so 1500 would become 1.
    void SetRecords(std::vector<int> milliseconds) {
        std::vector<LeaderboardRow> rows;
        for (int ms : milliseconds) rows.push_back({"P", ms, ms / 1000, "", "01/01/2026"});
        cj().rec->OmpleRecordsAmbVantel(rows);
    }
};

// Covers both ends of the stock: 12 is shown as a full 10, and 0.99 is cut to 0, not rounded to 1.
// Red text and the low bar colour come only below one whole cube, so 1.0 is still white.
TEST_F(ScreensHud, StockTextAndBarFollowTheWholeAndFractionalCubes) {
    const rg::Color white = rg::Color::White(), red = rg::Color::Red();
    const struct {
        float stock;
        const char* text;
        rg::Color textColour;
        double fill;
        bool low;
    } cases[] = {
        {10, "10/10", white, 1.0, false},  {12, "10/10", white, 1.0, false},   {1.0f, "1/10", white, 0.1, false},
        {0.99f, "0/10", red, 0.099, true}, {3.4f, "3/10", white, 0.34, false},
    };
    Start("joc");
    Frames(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        cj().NumCubsDisponibles(c.stock);
        // No frame runs between the call and this reading, so NumCubsDisponibles has to write
        // label, colour and bar itself.
        const auto s = State();
        EXPECT_EQ(s["labels"]["TextCubsDisponibles"], c.text);
        EXPECT_EQ(dp().TextCubsDisponibles->color, c.textColour);
        EXPECT_NEAR(s["fills"]["BarraCarregantCub"].get<double>(), c.fill, 1e-4);
        EXPECT_EQ(dp().BarraCarregantCub->color,
                  c.low ? Colors::colorBarraCarregantCubBaix() : Colors::colorBarraCarregantCubNormal());
    }
}

TEST_F(ScreensHud, AnUnchangedWholeCountLeavesTheLabelAloneWhileTheBarFills) {
    Start("joc");
    Frames(1);
    cj().NumCubsDisponibles(3.2f);
    const rg::Color marker{0, 0, 1, 1};
    // Blue is neither of the two colours the stock text takes in these tests, so a rewrite of the
    // label would replace it and show up below.
    dp().TextCubsDisponibles->color = marker;
    Frames(30);  // half a second of refill: 3.7
    EXPECT_EQ(Label("TextCubsDisponibles"), "3/10");
    EXPECT_EQ(dp().TextCubsDisponibles->color, marker) << "neither text nor colour is rewritten";
    EXPECT_NEAR(State()["fills"]["BarraCarregantCub"].get<double>(), 0.37, 0.002);
    // Fifty frames in all add 0.83 to 3.2, giving about 4.03: the whole count changes, and the
    // rewrite puts white back over the marker.
    Frames(20);
    EXPECT_EQ(Label("TextCubsDisponibles"), "4/10");
    EXPECT_EQ(dp().TextCubsDisponibles->color, rg::Color::White());
}

TEST_F(ScreensHud, SpeedTurnsOrangeExactlyWhileTheSlowDownRunsAndItsWheelEmpties) {
    Start("joc");
    Frames(1);
    EXPECT_FALSE(Shown("RodaTempsBonusAlentir"));
    // Colour and number are read right after this call, before any frame, so activation must
    // update the speed label at once. 150 is half the 300 shown when the bonus is over.
    cj().bs->ActivarBonusAlentir(true);
    EXPECT_EQ(dp().Velocitat->color, (rg::Color{1, 0.62f, 0.23f, 1}));
    EXPECT_EQ(Label("Velocitat"), "150");
    Frames(450);  // 7.5 s of the 15
    EXPECT_TRUE(Shown("RodaTempsBonusAlentir"));
    EXPECT_NEAR(State()["fills"]["RodaTempsBonusAlentir"].get<double>(), 0.5, 0.01);
    EXPECT_EQ(dp().Velocitat->color, (rg::Color{1, 0.62f, 0.23f, 1}));
    // 910 frames are about 15.2 s, just past the 15 s of the bonus; colour, number and wheel must
    // all return to normal.
    Frames(460);
    EXPECT_FALSE(cj().bs->bonusAlentirActiu);
    EXPECT_FALSE(Shown("RodaTempsBonusAlentir"));
    EXPECT_EQ(dp().Velocitat->color, rg::Color::White());
    EXPECT_EQ(Label("Velocitat"), "300");
}

TEST_F(ScreensHud, TheWallsWheelOfEveryGameEmptiesOverTwentySeconds) {
    Start("joc");
    Frames(1);
    // Nothing in the test activates this bonus: a new game begins with it running, so the wheel
    // shows from the first frame.
    EXPECT_TRUE(Shown("RodaTempsBonusBarreres"));
    for (const char* other : {"RodaTempsBonusCubsIlimitats", "RodaTempsBonusPlujaCubs", "RodaTempsBonusAlentir",
                              "RodaTempsBonusCubsIrrompibles"})
        EXPECT_FALSE(Shown(other)) << other;
    Frames(600);
    EXPECT_NEAR(State()["fills"]["RodaTempsBonusBarreres"].get<double>(), 0.5, 0.01);
    Frames(610);
    EXPECT_FALSE(Shown("RodaTempsBonusBarreres"));
}

TEST_F(ScreensHud, TheRecordCaptionLoadsThenNamesThePositionAnimatesLaterChangesAndEndsInTheBanner) {
    Start("joc");
    Frames(2);
    EXPECT_EQ(Label("TextTempsABatir"), "(Loading...)");
    EXPECT_EQ(Label("TempsABatir"), "");
    SetRecords({});
    Frames(1);
    EXPECT_EQ(Label("TextTempsABatir"), "(Loading...)") << "an empty list reads as not loaded";

    // At a time near zero the player has beaten nobody, so the next target is the lowest record:
    // place 3, with 1000 ms, written 00:01.0.
    SetRecords({5000, 3000, 1000});
    Frames(1);
    auto* pulse = dp().TextTempsABatir->gameObject().GetComponent<rg::Animator>();
    EXPECT_EQ(Label("TextTempsABatir"), "Next high score (3)");
    EXPECT_EQ(Label("TempsABatir"), "00:01.0");
    EXPECT_FALSE(pulse->IsEnabled()) << "the first change away from the loading text is not animated";

    // 1500 ms lies between 1000 and 3000, so the target moves up to place 2. This change goes from
    // one record to another, and so the pulse must play.
    cj().SetTempsJocForTests(DateTime::Zero().AddMilliseconds(1500));
    Frames(1);
    EXPECT_EQ(Label("TextTempsABatir"), "Next high score (2)");
    EXPECT_EQ(Label("TempsABatir"), "00:03.0");
    EXPECT_TRUE(pulse->IsEnabled());
    EXPECT_TRUE(pulse->IsPlaying());
    EXPECT_FALSE(Shown("NewRecord"));

    cj().SetTempsJocForTests(DateTime::Zero().AddMilliseconds(6000));
    Frames(1);
    EXPECT_EQ(Label("TextTempsABatir"), "");
    EXPECT_EQ(Label("TempsABatir"), Label("Temps")) << "the record time runs with the player's";
    EXPECT_TRUE(Shown("NewRecord"));
    EXPECT_EQ(Label("NewRecord"), "New Record!");
    // 9000 ms is above the player's 6 s again, which would make a new target; the banner must not
    // go back down.
    SetRecords({9000});
    Frames(1);
    EXPECT_TRUE(Shown("NewRecord")) << "the banner stays up for the rest of the game";
}

TEST_F(ScreensHud, TheVibrationSwitchShowsOneIconAndStoresItsState) {
    Start("joc", R"({"NoEsLaPrimeraPartida":1,"Vibracio":1})");
    Frames(1);
    ASSERT_TRUE(Shown("BtnVibracio")) << "the headless device has a vibrator";
    auto images = State()["images"];
    EXPECT_TRUE(images["IconaVib"]);
    EXPECT_FALSE(images["IconaNoVib"]);
    Steps("click BtnVibracio");
    images = State()["images"];
    EXPECT_TRUE(images["IconaNoVib"]);
    EXPECT_FALSE(images["IconaVib"]);
    EXPECT_TRUE(dp().IconaVib->gameObject().ActiveInHierarchy()) << "only the drawing is switched";
    std::ifstream stored(dir / "prefs.json");
    EXPECT_EQ(nlohmann::json::parse(stored)["Vibracio"], 0);

    Start("joc", R"({"NoEsLaPrimeraPartida":1,"Vibracio":0})");
    Frames(1);
    EXPECT_TRUE(State()["images"]["IconaNoVib"]);
}

TEST_F(ScreensHud, TheMuteSwitchShowsOneIconAndStoresItsState) {
    Start("joc");
    Frames(1);
    if (!cj().au->source) GTEST_SKIP() << "this runtime has no music player to mute";
    auto images = State()["images"];
    EXPECT_TRUE(images["IconaVol"]);
    EXPECT_FALSE(images["IconaMute"]);
    Steps("click BtnMute");
    images = State()["images"];
    EXPECT_TRUE(images["IconaMute"]);
    EXPECT_FALSE(images["IconaVol"]);
    std::ifstream stored(dir / "prefs.json");
    // The two switches store opposite senses: Mute is 1 when the sound is off, while Vibracio is 0
    // when the vibration is off.
    EXPECT_EQ(nlohmann::json::parse(stored)["Mute"], 1);
}

TEST_F(ScreensHud, TheGameOverScreenShowsTheTimeTheStoredNameAndChecksEveryEdit) {
    Start("joc", R"({"NoEsLaPrimeraPartida":1,"NomUsuari":"Anna B"})");
    Frames(1);
    auto* glow = dp().TextTitolGameOver->gameObject().GetComponent<rg::Animator>();
    ASSERT_NE(glow, nullptr);
    // Ninety frames with the one above: 1.5 s of play before losing, so the score sentence has a
    // time to show. The expected text takes it from the Temps label and not from a fixed number.
    Frames(89);
    Steps("lose");
    auto s = State();
    EXPECT_EQ(s["labels"]["TextTitolGameOver"], "Game Over");
    EXPECT_EQ(dp().TextTitolGameOver->color, rg::Color::White());
    EXPECT_FALSE(glow->IsEnabled());
    const std::string time = s["labels"]["Temps"];
    EXPECT_EQ(s["labels"]["TextBestScore"], "Score: <color=#C0ff00>" + time + "</color>.\nCongratulations! ");
    EXPECT_EQ(s["inputs"]["InputNomUsuari"], (nlohmann::json{{"text", "Anna B"}, {"background", "#FFFFFF"}}));
    for (const char* name : {"BtnContinuarVideo", "FormulariGuardarPuntuacio", "BtnGuardarPuntuacio",
                             "BtnPuntuacionsGameOver", "BtnReiniciarGameOver", "BtnMenuPrincipalGameOver"})
        EXPECT_TRUE(Shown(name)) << name;
    EXPECT_FALSE(Shown("TextPuntuacioGuardada"));

    // The full stop makes the name invalid: the field turns pink and the save button goes.
    // Removing it must undo both, which shows that the check runs again on the next edit.
    Steps("type InputNomUsuari Anna B.");
    EXPECT_EQ(State()["inputs"]["InputNomUsuari"]["background"], "#FFC3C3");
    EXPECT_FALSE(Shown("BtnGuardarPuntuacio"));
    Steps("type InputNomUsuari Anna");
    EXPECT_EQ(State()["inputs"]["InputNomUsuari"]["background"], "#FFFFFF");
    EXPECT_TRUE(Shown("BtnGuardarPuntuacio"));
}

TEST_F(ScreensHud, TheRefreshButtonIsNotClickableWhileTheListIsAwaited) {
    Start("menu");
    Frames(1);
    Steps("click BtnPuntuacions");
    auto s = State();
    // The list has been asked for and has not come, so a second request is blocked while closing
    // the panel stays possible.
    EXPECT_TRUE(s["puntuacionsPendentsDeMostrar"]);
    EXPECT_FALSE(s["clickable"]["BtnActualitzarPuntuacions"]);
    EXPECT_TRUE(s["clickable"]["BtnTancarPuntuacions"]);
    EXPECT_EQ(s["labels"]["TextPuntuacions"], "(Loading...)");
    EXPECT_FALSE(Shown("BtnReiniciarPuntuacions")) << "nothing resets the online scores";
}

}  // namespace
