// The stored preferences and the vibrator through the real scene, over runs that follow one
// another on the same prefs file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RestartFixture.h"
#include "game/Const.h"
#include "platform/prefs/PrefsStore.h"

namespace {

namespace fs = std::filesystem;

// Runs the real scene on a given prefs text, then again on the file the run before left, and
// compares what each run shows with what is stored. A setting is looked at from up to three sides:
// the JSON in the file, the dumped state and the live game objects. Each test calls Start first,
// goes on with Restart where it needs a second run, and plays a frame or two before it reads the
// scene.
class DevicesPrefs : public RestartFixture {};

TEST_F(DevicesPrefs, AFreshInstallStartsWithSoundOnVibrationOffNoNameAndTheInstructionsOnce) {
    Start("menu", "");  // no prefs file at all
    Frames(2);
    EXPECT_TRUE(Shown("PantallaInstruccions"));
    EXPECT_FALSE(Music().Mute());
    EXPECT_EQ(State()["images"]["IconaVol"], true);
    EXPECT_FALSE(cj().vibracioActivada);
    EXPECT_EQ(cj().nomUsuari, "");
    // The whole object is compared, so a default written for mute or vibration would fail here as
    // well.
    EXPECT_EQ(StoredPrefs(), (nlohmann::json{{"NoEsLaPrimeraPartida", 1}})) << "only the first-run marker is written";
    EXPECT_EQ(State()["prefs"], StoredPrefs());

    Restart("menu");
    Frames(2);
    EXPECT_FALSE(Shown("PantallaInstruccions")) << "the second run does not open them";
    EXPECT_EQ(StoredPrefs(), (nlohmann::json{{"NoEsLaPrimeraPartida", 1}}));
}

TEST_F(DevicesPrefs, TogglesAreStoredAtOnceAndReadBackByTheNextRun) {
    struct Case {
        const char* button;
        const char* key;
        const char* onIcon;  // shown while the stored value is 1
        const char* offIcon;
    };
    // The icons follow the stored value and not the sound: a stored Mute of 1 means silence and
    // shows IconaMute, while a stored Vibracio of 1 means vibration and shows IconaVib.
    for (const Case& c : {Case{"BtnMute", Const::Mute, "IconaMute", "IconaVol"},
                          Case{"BtnVibracio", Const::Vibracio, "IconaVib", "IconaNoVib"}}) {
        SCOPED_TRACE(c.button);
        // Each button begins from a new Start, where its setting is still off. That is why the
        // first click must store 1 and the second 0.
        Start("joc");
        Frames(1);
        ASSERT_TRUE(Shown(c.button));
        for (const int stored : {1, 0}) {
            Run(std::string("click ") + c.button);
            // Read before the restart, so a value saved only when the run ends would fail.
            EXPECT_EQ(StoredPrefs()[c.key], stored) << "written at the moment of the change";
            Restart("joc");
            Frames(1);
            EXPECT_EQ(State()["prefs"][c.key], stored);
            const nlohmann::json images = State()["images"];
            EXPECT_EQ(images[c.onIcon], stored == 1);
            EXPECT_EQ(images[c.offIcon], stored == 0);
            if (std::string(c.key) == Const::Mute) EXPECT_EQ(Music().Mute(), stored == 1);
            else EXPECT_EQ(cj().vibracioActivada, stored == 1);
        }
    }
}

// The rule is equality with the number 1. 2 and -1 are not zero and still count as off, and so
// does a missing key.
TEST_F(DevicesPrefs, OnlyAStoredOneMutesOrSwitchesVibrationOn) {
    struct Case {
        const char* prefs;
        bool muted;
        bool vibration;
    };
    const Case cases[] = {
        {R"({"NoEsLaPrimeraPartida":1,"Mute":1,"Vibracio":1})", true, true},
        {R"({"NoEsLaPrimeraPartida":1,"Mute":2,"Vibracio":2})", false, false},
        {R"({"NoEsLaPrimeraPartida":1,"Mute":-1,"Vibracio":0})", false, false},
        {R"({"NoEsLaPrimeraPartida":1,"Mute":"1","Vibracio":"1"})", false, false},  // wrong type: the default
        {R"({"NoEsLaPrimeraPartida":1})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefs);
        Start("joc", c.prefs);
        Frames(1);
        EXPECT_EQ(Music().Mute(), c.muted);
        EXPECT_EQ(State()["music"]["mute"], c.muted);
        EXPECT_EQ(cj().vibracioActivada, c.vibration);
    }
}

TEST_F(DevicesPrefs, ADamagedPrefsFileIsSetAsideAndTheGameStartsFromDefaults) {
    // One text is cut off, one is not JSON, and the last is valid JSON but an array instead of an
    // object. All three must count as damaged.
    for (const char* damaged : {"{\"Mute\":1,", "\xff\xfe not json", "[1,2,3]"}) {
        SCOPED_TRACE(damaged);
        Start("menu", damaged);
        Frames(2);
        EXPECT_TRUE(Shown("PantallaInstruccions")) << "no first-run marker survives";
        EXPECT_FALSE(Music().Mute());
        EXPECT_FALSE(cj().vibracioActivada);
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().starts_with("prefs.json.damaged-")) aside.push_back(e.path());
        // Must stop the test when nothing was set aside, because the next line reads element 0.
        ASSERT_EQ(aside.size(), 1u);
        // Binary mode keeps the bytes as they are for the comparison.
        std::ifstream in(aside[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged) << "kept as it was";
        EXPECT_EQ(StoredPrefs(), (nlohmann::json{{"NoEsLaPrimeraPartida", 1}}));
    }
}

TEST_F(DevicesPrefs, WritingTrueToTheFirstGameMarkerKeepsTheKey) {
    Start("menu", "");
    Frames(2);
    ASSERT_FALSE(cj().PrimeraPartidaEver());
    // Asking for a first game again has no effect: the getter stays false and the next run opens
    // no instructions. Only the presence of the key is checked, not its value.
    cj().PrimeraPartidaEver(true);
    EXPECT_FALSE(cj().PrimeraPartidaEver());
    EXPECT_TRUE(StoredPrefs().contains("NoEsLaPrimeraPartida"));
    Restart("menu");
    Frames(2);
    EXPECT_FALSE(Shown("PantallaInstruccions"));
}

TEST_F(DevicesPrefs, VibrarOfALengthPlaysOneVibrationAtOnce) {
    Start("joc", R"({"NoEsLaPrimeraPartida":1,"Vibracio":1})");
    Frames(1);
    // Counted first, so vibrations from the scene's start cannot disturb the check.
    const size_t before = Vibrator().Played().size();
    cj().Vibrar(int64_t{500});
    ASSERT_EQ(Vibrator().Played().size(), before + 1);
    // A single length is played as a pattern of two numbers, so 500 becomes 0 and 500.
    EXPECT_EQ(Vibrator().Played().back(), (std::vector<int64_t>{0, 500}));
    EXPECT_EQ(State()["vibrations"].back(), (nlohmann::json{0, 500}));
}

TEST_F(DevicesPrefs, WithoutAVibratorTheToggleIsHiddenAndNothingVibrates) {
    Start("joc");
    // The second argument takes the vibrator away; the first run had one.
    Restart("joc", false);
    Frames(1);
    EXPECT_FALSE(cj().TeVibrador());
    EXPECT_FALSE(cj().vibracioActivada);
    EXPECT_FALSE(Shown("BtnVibracio"));
    EXPECT_TRUE(Shown("BtnMute"));
    EXPECT_FALSE(runner->RunLine("click BtnVibracio", 1)) << "a hidden toggle cannot be clicked";
    // Play goes on without the device, and the list of vibrations is read only after a cube was
    // placed.
    EXPECT_TRUE(runner->RunLine("tap-cell 2 2", 2));
    EXPECT_LT(cj().NumCubsDisponiblesGuardat(), 10.0f) << "a cube was placed";
    EXPECT_TRUE(Vibrator().Played().empty());
    EXPECT_FALSE(StoredPrefs().contains("Vibracio"));
}

}  // namespace
