// Keys and controllers through the driver: a whole game played with keys only (Play by Return,
// the board cursor dropping cubes that turn the ball, pause by Escape and Start, back to the
// menu), the focus that each screen opens with and its order, the cursor's preview matching a
// press on the same cell, and the pointer hiding what the keys show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "platform/Facades.h"
#include "platform/input/FrameInput.h"
#include "platform/input/StickRepeat.h"
#include "platform/ui/UiComponents.h"

namespace {

using nlohmann::json;

// Plays the game through script lines given to Run, then reads it back as JSON from State and
// compares focus, cursor, preview, cubes and balls with what the input should have caused. The
// game tests call Start with a mode before running a script, because the helpers here read the
// state of the game in progress. Input takes effect as frames run, so scripts end their presses
// with a frames or seconds line before the state is read. Within a test the steps build on the
// focus and cursor left by the earlier ones. The last two tests need no game: they feed stick
// positions with made-up times, and look up key and button names directly.
class KeyboardPlay : public GameFixture {
protected:
    // Gives "(none)" when the object is not a string, so a missing focus shows up as a readable
    // mismatch instead of a JSON type exception.
    std::string Focused() {
        const json f = State()["focus"]["object"];
        return f.is_string() ? f.get<std::string>() : "(none)";
    }
    std::vector<std::string> Order() { return State()["focusOrder"].get<std::vector<std::string>>(); }
    // Moves the board cursor to (col, row) with arrow keys, from where it is.
    void MoveCursorTo(int col, int row) {
        // The start cell is read once, and the loops count from that snapshot while the script is
        // still being built. From (4, 4) to (2, 7) that makes two Left and three Up, since rows
        // grow upwards. The board must already hold the focus, or the arrows would move the focus
        // between controls instead.
        const json c = State()["boardCursor"];
        std::string script;
        for (int k = c["col"].get<int>(); k < col; ++k) script += "key Right\n";
        for (int k = c["col"].get<int>(); k > col; --k) script += "key Left\n";
        for (int k = c["row"].get<int>(); k < row; ++k) script += "key Up\n";
        for (int k = c["row"].get<int>(); k > row; --k) script += "key Down\n";
        // The closing frame runs even when the cursor is already there and the script is empty.
        Run(script + "frames 1\n");
    }
};

// The cell a ball at (x, z) reaches `ahead` board units along its velocity.
std::pair<int, int> CellAhead(const json& ball, float ahead) {
    const float vx = ball["vx"], vz = ball["vz"];
    // Dividing by the speed makes the direction one unit long, so `ahead` is a distance and not a
    // time. The ball must be moving, as a zero speed would be a division by zero.
    const float speed = std::hypot(vx, vz);
    const float x = ball["x"].get<float>() + vx / speed * ahead;
    const float z = ball["z"].get<float>() + vz / speed * ahead;
    // Adding 5 moves board coordinates from -5..5 to cells 0..9: x = -0.5 gives floor(4.5) = 4.
    // Floor, unlike a bare cast, sends a point just off the low edge to -1 and not to cell 0. The
    // result is not clamped to the board.
    return {static_cast<int>(std::floor(x + 5)), static_cast<int>(std::floor(z + 5))};
}

TEST_F(KeyboardPlay, AWholeGameWithKeysOnly) {
    Start("menu");
    Run("frames 3\n");
    EXPECT_EQ(Focused(), "BtnJugar") << "the menu opens with Play holding the focus";
    EXPECT_FALSE(State()["focus"]["shown"]) << "no key pressed yet";

    Run("key Return\nframes 3\n");
    json s = State();
    ASSERT_EQ(s["estat"], "Jugant") << "Return pressed Play";
    EXPECT_EQ(s["focus"]["object"], "AreaClickablePosarCub");
    EXPECT_TRUE(s["focus"]["shown"]);
    EXPECT_EQ(s["boardCursor"], (json{{"col", 4}, {"row", 4}, {"active", true}}));
    EXPECT_TRUE(s["cubePreview"]["shown"]) << "the cursor shows the drop preview";
    EXPECT_FLOAT_EQ(s["cubePreview"]["x"].get<float>(), -0.5f);
    EXPECT_FLOAT_EQ(s["cubePreview"]["z"].get<float>(), -0.5f);

    // A cube dropped with Space in the ball's way turns it.
    const json ball = s["balls"][0];
    const auto [col, row] = CellAhead(ball, 1.6f);
    MoveCursorTo(col, row);
    s = State();
    EXPECT_EQ(s["boardCursor"]["col"], col);
    EXPECT_EQ(s["boardCursor"]["row"], row);
    const size_t cubesBefore = s["cubes"].size();
    const float stockBefore = s["numCubsDisponibles"];
    Run("key Space\nframes 1\n");
    s = State();
    ASSERT_EQ(s["cubes"].size(), cubesBefore + 1) << "Space dropped a cube";
    EXPECT_FLOAT_EQ(s["cubes"].back()["x"].get<float>(), static_cast<float>(col) - 4.5f);
    EXPECT_FLOAT_EQ(s["cubes"].back()["z"].get<float>(), static_cast<float>(row) - 4.5f);
    EXPECT_LT(s["numCubsDisponibles"].get<float>(), stockBefore) << "a cube from the stock, as a press";
    const float vAlong =
        ball["vx"].get<float>() * ball["vx"].get<float>() + ball["vz"].get<float>() * ball["vz"].get<float>();
    Run("seconds 0.7\n");
    const json turned = State()["balls"][0];
    const float along =
        turned["vx"].get<float>() * ball["vx"].get<float>() + turned["vz"].get<float>() * ball["vz"].get<float>();
    EXPECT_LT(along, 0.5f * vAlong) << "the ball no longer runs the way it did: the cube turned it";

    // A controller drops too: A two cells to the left.
    Run("button dpleft\nbutton dpleft\nbutton a\nframes 1\n");
    const json cubes = State()["cubes"];
    EXPECT_TRUE(std::any_of(cubes.begin(), cubes.end(), [&](const json& c) {
        return c["x"].get<float>() == static_cast<float>(col - 2) - 4.5f &&
               c["z"].get<float>() == static_cast<float>(row) - 4.5f;
    })) << cubes;

    Run("key Escape\nframes 2\n");
    EXPECT_EQ(State()["estat"], "Pausa");
    EXPECT_EQ(Focused(), "BtnContinuar") << "pause opens with Continue holding the focus";
    Run("key Return\nframes 2\n");
    EXPECT_EQ(State()["estat"], "Jugant");
    EXPECT_EQ(Focused(), "AreaClickablePosarCub") << "back on the board";
    Run("button start\nframes 2\n");
    EXPECT_EQ(State()["estat"], "Pausa") << "Start pauses";

    // Down to the main menu, and Return on the dialog's Yes, left of the No it opens with.
    Run("key Down\nkey Down\nkey Down\nframes 1\n");
    EXPECT_EQ(Focused(), "BtnMenuPrincipalPausa");
    Run("key Return\nframes 1\n");
    EXPECT_EQ(Focused(), "btnNo");
    Run("key Left\nframes 1\n");
    EXPECT_EQ(Focused(), "btnSi");
    Run("key Return\nframes 3\n");
    s = State();
    EXPECT_EQ(s["estat"], "MenuPrincipal");
    EXPECT_EQ(s["focus"]["object"], "BtnJugar");
    EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST_F(KeyboardPlay, EachScreenOpensWithItsPrimaryFocusAndReadsTopDown) {
    struct Case {
        const char* what;
        const char* mode;
        const char* open;  // script lines that open the screen
        const char* focus;
        std::vector<std::string> order;
    };
    const std::vector<std::string> toggles = {"BtnVibracio", "BtnMute"};
    auto with = [&](std::vector<std::string> rest) {
        std::vector<std::string> all = toggles;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const Case cases[] = {
        {"menu", "menu", "frames 2\n", "BtnJugar",
         with({"BtnJugar", "BtnInstruccions", "BtnPuntuacions", "BtnCredits", "BtnOcultarMenu", "BtnSortir"})},
        // An open panel keeps Tab inside it (the corner toggles stay for the pointer).
        {"instructions over the menu",
         "menu",
         "frames 2\nclick BtnInstruccions\n",
         "BtnTancarInstruccions",
         {"BtnTancarInstruccions"}},
        {"Top 100", "menu", "frames 2\nclick BtnPuntuacions\n", "BtnTancarPuntuacions", {"BtnTancarPuntuacions"}},
        {"credits", "menu", "frames 2\nclick BtnCredits\n", "BtnTancarCredits", {"BtnTancarCredits"}},
        {"menu hidden",
         "menu",
         "frames 2\nclick BtnOcultarMenu\n",
         "BtnMostrarMenu",
         {"BtnMostrarMenu", "BtnActivarGirCamera", "BtnVibracio", "BtnMute"}},
        {"exit dialog", "menu", "frames 2\nclick BtnSortir\n", "btnNo", {"btnSi", "btnNo"}},
        {"menu again after the dialog", "menu", "frames 2\nclick BtnSortir\nclick btnNo\n", "BtnJugar",
         with({"BtnJugar", "BtnInstruccions", "BtnPuntuacions", "BtnCredits", "BtnOcultarMenu", "BtnSortir"})},
        {"play", "joc", "frames 2\n", "AreaClickablePosarCub", with({"AreaClickablePosarCub"})},
        {"pause",
         "joc",
         "frames 2\nback\nframes 1\n",
         "BtnContinuar",
         {"BtnContinuar", "BtnReiniciarPausa", "BtnInstruccionsPausa", "BtnMenuPrincipalPausa"}},
        {"Top 100 over the game-over screen",
         "joc",
         "ball 7 0.5 1 0\nseconds 3\nclick BtnPuntuacionsGameOver\n",
         "BtnTancarPuntuacions",
         {"BtnTancarPuntuacions"}},
        // The save form first, as the panel reads: name (and Save once a name is there), the video.
        {"game over",
         "joc",
         "",
         "BtnReiniciarGameOver",
         {"InputNomUsuari", "BtnContinuarVideo", "BtnPuntuacionsGameOver", "BtnReiniciarGameOver",
          "BtnMenuPrincipalGameOver"}},
        {"game over with a name",
         "joc",
         "type InputNomUsuari Ann\nframes 1\n",
         "BtnGuardarPuntuacio",
         {"InputNomUsuari", "BtnGuardarPuntuacio", "BtnContinuarVideo", "BtnPuntuacionsGameOver",
          "BtnReiniciarGameOver", "BtnMenuPrincipalGameOver"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.mode);
        const bool gameOver = std::string(c.what).starts_with("game over");
        if (!gameOver) Run(c.open);
        if (gameOver) {
            // Played until the ball is lost, with its screen up.
            for (int s = 0; s < 200 && State()["estat"] != "JocAcabat"; ++s) Run("seconds 1\n");
            Run("seconds 3\n");
            Run(c.open);
        }
        ASSERT_EQ(Order(), c.order);
        EXPECT_EQ(Focused(), c.focus);

        // Tab walks the order round, Shift+Tab's key (Previous) walks it back.
        const std::vector<std::string> order = Order();
        const auto at = std::find(order.begin(), order.end(), c.focus) - order.begin();
        std::vector<std::string> walked;
        for (size_t k = 0; k < order.size(); ++k) {
            Run("key Tab\nframes 1\n");
            walked.push_back(Focused());
        }
        std::vector<std::string> expected;
        for (size_t k = 1; k <= order.size(); ++k)
            expected.push_back(order[(static_cast<size_t>(at) + k) % order.size()]);
        EXPECT_EQ(walked, expected);
        rg::Input::PressKey(rg::NavKey::Previous);
        Run("frames 1\n");
        EXPECT_EQ(Focused(), order[(static_cast<size_t>(at) + order.size() - 1) % order.size()]);
    }
}

TEST_F(KeyboardPlay, ArrowsMoveToTheNearestControlThatWay) {
    struct Case {
        const char* keys;
        const char* focus;
    };
    // The menu: Play on its own row, then two columns (Instructions | Top 100, Credits | Hide,
    // Exit), the sound toggles at the top right.
    const Case cases[] = {
        {"", "BtnJugar"},
        {"key Down\n", "BtnInstruccions"},
        {"key Down\nkey Right\n", "BtnPuntuacions"},
        {"key Down\nkey Right\nkey Down\n", "BtnOcultarMenu"},
        {"key Down\nkey Down\nkey Left\n", "BtnCredits"},
        {"key Up\n", "BtnVibracio"},
        {"key Up\nkey Right\n", "BtnMute"},
        {"key Up\nkey Right\nkey Down\n", "BtnPuntuacions"},  // straight down the right column
        {"key Left\n", "BtnJugar"},                           // nothing that way: the focus stays
        {"button dpdown\nbutton dpup\n", "BtnJugar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Start("menu");
        // The keys follow one another with no frame between them, so this also needs quick presses
        // to count one by one.
        Run(std::string("frames 2\n") + c.keys + "frames 1\n");
        EXPECT_EQ(Focused(), c.focus);
        EXPECT_EQ(State()["estat"], "MenuPrincipal") << "arrows only move";
    }
}

TEST_F(KeyboardPlay, TheCursorsPreviewIsThePressPreviewOfTheSameCell) {
    struct Cell {
        int col, row;
    };
    // The start cell, two opposite corners, and two cells whose column and row differ, which would
    // show swapped axes.
    const Cell cells[] = {{4, 4}, {0, 0}, {9, 9}, {2, 7}, {7, 1}};
    for (const Cell& cell : cells) {
        SCOPED_TRACE(std::to_string(cell.col) + "," + std::to_string(cell.row));
        // Two cubes stacked on the cell first, so the preview stands on the third level.
        Start("joc");
        Run("frames 2\n");  // the board takes touches once the game's screen is set up
        const std::string at = std::to_string(cell.col) + " " + std::to_string(cell.row);
        Run("tap-cell " + at + "\ntap-cell " + at + "\n");

        // The keys: any key shows the focus again, then the cursor goes to the cell.
        Run("key Right\nframes 1\n");
        MoveCursorTo(cell.col, cell.row);
        const json keyed = State()["cubePreview"];
        ASSERT_TRUE(keyed["shown"]);

        // The press: the pointer held over the same cell.
        const auto& rect = cj().areaClickablePosarCub->GetComponent<rg::RectTransform>()->rect;
        // The touch area is split ten by ten, and the added half aims at the middle of a cell: for
        // column 4 of an area 1000 wide, 450 from its left edge.
        const float x = rect.x + (static_cast<float>(cell.col) + 0.5f) * rect.w / 10;
        const float y = rect.y + (static_cast<float>(cell.row) + 0.5f) * rect.h / 10;
        // The pointer is not released, so the preview of the press is still up when the state is
        // read.
        Run("down " + std::to_string(x) + " " + std::to_string(y) + "\nframes 2\n");
        const json s = State();
        EXPECT_FALSE(s["boardCursor"]["active"]) << "the pointer took over";
        EXPECT_EQ(s["cubePreview"], keyed);
        // Two equal previews could both ignore the stack, so the height is checked as well.
        EXPECT_GE(keyed["y"].get<float>(), 2.5f) << "on top of the two cubes";
    }
}

TEST_F(KeyboardPlay, APointerPressHidesTheFocusAndTheCursorAndAKeyShowsThem) {
    Start("joc");
    Run("frames 2\nkey Right\nframes 2\n");
    json s = State();
    EXPECT_TRUE(s["focus"]["shown"]);
    EXPECT_TRUE(s["boardCursor"]["active"]);
    EXPECT_TRUE(s["cubePreview"]["shown"]);
    // The pointer is released before the state is read, so the focus and cursor must stay hidden
    // after the press ends.
    Run("down 10 1900\nframes 1\nup\nframes 1\n");  // a press off the board
    s = State();
    EXPECT_FALSE(s["focus"]["shown"]);
    EXPECT_FALSE(s["boardCursor"]["active"]);
    EXPECT_FALSE(s["cubePreview"]["shown"]) << "the cursor's preview went with it";
    EXPECT_EQ(s["boardCursor"]["col"], 5) << "the cursor keeps its cell";
    Run("key Left\nframes 2\n");
    s = State();
    EXPECT_TRUE(s["focus"]["shown"]);
    EXPECT_TRUE(s["cubePreview"]["shown"]);
    // The key that brings the cursor back also moves it, from 5 to 4.
    EXPECT_EQ(s["boardCursor"]["col"], 4);
}

TEST_F(KeyboardPlay, BackKeysStartAndTypingTheName) {
    struct Case {
        const char* what;
        const char* mode;
        const char* script;
        const char* estat;
    };
    const Case cases[] = {
        {"Escape pauses", "joc", "frames 2\nkey Escape\nframes 2\n", "Pausa"},
        {"B pauses", "joc", "frames 2\nbutton b\nframes 2\n", "Pausa"},
        {"B in pause continues", "joc", "frames 2\nbutton b\nframes 2\nbutton b\nframes 2\n", "Jugant"},
        {"Start in the menu does nothing", "menu", "frames 2\nbutton start\nframes 2\n", "MenuPrincipal"},
        {"Start in pause continues", "joc", "frames 2\nbutton start\nframes 2\nbutton start\nframes 2\n", "Jugant"},
        {"Start under a question in pause leaves it open", "joc",
         "frames 2\nbutton start\nframes 2\nclick BtnReiniciarPausa\nbutton start\nframes 2\n", "Pausa"},
        {"Start under the instructions in pause leaves them open", "joc",
         "frames 2\nbutton start\nframes 2\nclick BtnInstruccionsPausa\nbutton start\nframes 2\n", "Pausa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.mode);
        Run(c.script);
        EXPECT_EQ(State()["estat"], c.estat);
    }
}

// Every question that loses something opens with No focused: Return keeps what there is.
TEST_F(KeyboardPlay, RiskyQuestionsOpenWithNoFocusedSoReturnKeepsWhatThereIs) {
    struct Case {
        const char* what;
        const char* mode;
        const char* ask;
        const char* estat;  // after Return
    };
    const Case cases[] = {
        {"unsaved score on game over", "joc", "frames 2\nball 7 0.5 1 0\nseconds 3\nkey Escape\nframes 1\n",
         "JocAcabat"},
        {"restart from pause", "joc", "frames 2\nback\nframes 1\nclick BtnReiniciarPausa\n", "Pausa"},
        {"main menu from pause", "joc", "frames 2\nback\nframes 1\nclick BtnMenuPrincipalPausa\n", "Pausa"},
        {"quit", "menu", "frames 2\nclick BtnSortir\n", "MenuPrincipal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.mode);
        Run(c.ask);
        ASSERT_EQ(State()["accioBack"], "DestruirPantalla") << "the question is open";
        EXPECT_EQ(Focused(), "btnNo");
        Run("key Return\nframes 2\n");
        const json s = State();
        EXPECT_EQ(s["estat"], c.estat);
        EXPECT_NE(s["accioBack"], "DestruirPantalla") << "the question closed";
        EXPECT_FALSE(runtime->QuitRequested());
    }
}

// On the game-over screen, as a new player types a name: Tab to the field, the letters as the
// window sends them (Space is text while the field takes typing), Return to save.
TEST_F(KeyboardPlay, ANameTypedByKeysGoesInAtOnceAndReturnSavesIt) {
    Start("joc");
    Run("frames 2\nball 7 0.5 1 0\nseconds 3\n");
    ASSERT_EQ(State()["estat"], "JocAcabat");
    for (int k = 0; k < 10 && Focused() != "InputNomUsuari"; ++k) Run("key Tab\nframes 1\n");
    ASSERT_EQ(Focused(), "InputNomUsuari");
    Run("text Newbie\nframes 1\nkey Space\nframes 1\ntext K\nframes 1\n");
    EXPECT_EQ(State()["inputs"]["InputNomUsuari"]["text"], "Newbie K");
    EXPECT_EQ(Focused(), "InputNomUsuari") << "the Save button that appears does not take the focus from the typing";
    Run("key Return\nframes 2\n");
    const json s = State();
    EXPECT_EQ(s["prefs"]["NomUsuari"], "Newbie K") << "Return saved the score as the Save button does";
    const json active = s["active"];
    EXPECT_EQ(std::find(active.begin(), active.end(), "FormulariGuardarPuntuacio"), active.end()) << "the form is done";
}

// A question opened over the field being typed into takes the keys: its Return is No, not Save.
TEST_F(KeyboardPlay, EscapeWhileTypingTheNameAsksAndReturnThereKeepsTheScoreUnsent) {
    Start("joc");
    Run("frames 2\nball 7 0.5 1 0\nseconds 3\n");
    for (int k = 0; k < 10 && Focused() != "InputNomUsuari"; ++k) Run("key Tab\nframes 1\n");
    Run("text Ann\nframes 1\nkey Escape\nframes 1\n");
    ASSERT_EQ(Focused(), "btnNo");
    Run("text x\nkey Return\nframes 2\n");
    const json s = State();
    EXPECT_EQ(s["estat"], "JocAcabat");
    EXPECT_FALSE(s["prefs"].contains("NomUsuari")) << "nothing was saved";
    EXPECT_EQ(s["inputs"]["InputNomUsuari"]["text"], "Ann") << "nothing typed went under the question";
    EXPECT_NE(s["accioBack"], "DestruirPantalla") << "No closed the question";
}

// Return in an empty field only ends the typing: nothing is saved.
TEST_F(KeyboardPlay, ReturnInAnEmptyNameFieldSavesNothing) {
    Start("joc");
    Run("frames 2\nball 7 0.5 1 0\nseconds 3\n");
    for (int k = 0; k < 10 && Focused() != "InputNomUsuari"; ++k) Run("key Tab\nframes 1\n");
    ASSERT_EQ(Focused(), "InputNomUsuari");
    Run("key Return\nframes 2\n");
    const json s = State();
    EXPECT_FALSE(s["prefs"].contains("NomUsuari")) << s["prefs"];
    const json active = s["active"];
    EXPECT_NE(std::find(active.begin(), active.end(), "FormulariGuardarPuntuacio"), active.end());
}

TEST_F(KeyboardPlay, UnknownKeyAndButtonNamesAreRefusedWithTheKnownOnes) {
    Start("joc");
    const json before = State();
    EXPECT_FALSE(runner->RunLine("key Enter", 1));
    // Matches the start of the message up to the first few known names, so more names after those
    // don't break the test. The line number is the one passed to RunLine.
    EXPECT_NE(err.str().find("script line 1: key: unknown key 'Enter' (known: Tab Return Space Escape"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(runner->RunLine("button x", 2));
    EXPECT_NE(err.str().find("script line 2: button: unknown button 'x' (known: a b start dpup"), std::string::npos)
        << err.str();
    // A refused line must leave the runner usable, and this frame gives a wrongly accepted press
    // the chance to show.
    EXPECT_TRUE(runner->RunLine("frames 1", 3));
    EXPECT_EQ(State()["cubes"], before["cubes"]) << "nothing was pressed";
}

TEST(StickRepeat, AHeldStickPressesOnceThenRepeats) {
    struct Step {
        float x, y;
        double t;
        // Empty when the update should report no press.
        std::optional<rg::NavKey> press;
    };
    using K = rg::NavKey;
    // Right is pressed at 0.2, so at 0.5 it has been held 0.3 s and stays quiet, and at 0.61 it
    // repeats. At 0.70 only 0.09 s have passed since then, and at 0.77 it is 0.16 s. Positive y is
    // Up.
    const Step steps[] = {
        {0, 0, 0.0, std::nullopt},        {0.3f, 0.2f, 0.1, std::nullopt},  // inside the dead zone
        {0.9f, 0.2f, 0.2, K::Right},                                        // out: pressed at once
        {0.9f, 0.3f, 0.5, std::nullopt},                                    // held, before the first repeat
        {0.9f, 0.3f, 0.61, K::Right},                                       // 0.4 s held: the first repeat
        {0.9f, 0.3f, 0.70, std::nullopt}, {0.9f, 0.3f, 0.77, K::Right},     // then every 0.15 s
        {0.2f, -0.8f, 0.8, K::Down},                                        // a new direction presses at once
        {0, 0, 0.9, std::nullopt},                                          // back to the centre
        {0, 0, 2.0, std::nullopt},        {-0.7f, 0.6f, 2.1, K::Left},      // the larger deflection wins
        {0.5f, 0.9f, 2.2, K::Up},
    };
    // One object takes the steps in order, as each result depends on the direction and times
    // before it.
    rg::StickRepeat stick;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        EXPECT_EQ(stick.Update(s.x, s.y, s.t), s.press);
    }
}

TEST(KeyNames, EveryDriverNameMapsAsTheWindowMapsItsKey) {
    struct Case {
        const char* name;
        bool button;
        bool back;
        rg::NavKey key;
    };
    using K = rg::NavKey;
    // For Escape and b the key column is a filler: the loop skips it when back is set.
    const Case cases[] = {
        {"Tab", false, false, K::Next},    {"Return", false, false, K::Press}, {"Space", false, false, K::Press},
        {"Escape", false, true, K::Press}, {"Up", false, false, K::Up},        {"Down", false, false, K::Down},
        {"Left", false, false, K::Left},   {"Right", false, false, K::Right},  {"a", true, false, K::Press},
        {"b", true, true, K::Press},       {"start", true, false, K::Pause},   {"dpup", true, false, K::Up},
        {"dpdown", true, false, K::Down},  {"dpleft", true, false, K::Left},   {"dpright", true, false, K::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rg::KeyPress press;
        ASSERT_TRUE(c.button ? rg::ButtonByName(c.name, press) : rg::KeyByName(c.name, press));
        EXPECT_EQ(press.back, c.back);
        if (!c.back) {
            EXPECT_EQ(press.key, c.key);
        }
        // Reusing `press` is harmless, since its fields have been checked by now.
        EXPECT_FALSE(c.button ? rg::KeyByName(c.name, press) : rg::ButtonByName(c.name, press))
            << "keys and buttons have names of their own";
    }
}

}  // namespace
