// The UI draw list of the game's own screens, laid out with the real fonts: building it leaves
// the scene exactly as the dump shows it, twice over, and gives the same list each time; the
// Top 100's scrolled list is cut to its rectangle while plain labels are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GameFixture.h"
#include "platform/ui/FontFaces.h"
#include "platform/ui/UiDrawList.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"

namespace {

class GameUiDrawList : public GameFixture {
protected:
    void SetUp() override {
        std::string error;
        fonts = rg::FontFaces::Create(rg::FontFaces::DefaultRegularFile(), rg::FontFaces::DefaultBoldFile(), error);
        ASSERT_TRUE(fonts) << error;
    }
    const rg::UiDrawList& Build(int w = 540, int h = 960) {
        input.pictureW = w;
        input.pictureH = h;
        builder.Build(rg::CurrentScene(), input, *fonts, list);
        return list;
    }
    const rg::UiTextRun* RunOf(const rg::Text* text) const {
        for (const rg::UiTextRun& run : list.front.texts)
            if (run.text == text) return &run;
        return nullptr;
    }

    std::unique_ptr<rg::FontFaces> fonts;
    rg::UiDrawInput input;
    rg::UiDrawListBuilder builder;
    rg::UiDrawList list;
};

TEST_F(GameUiDrawList, BuildingTheListOfEveryScreenWritesNothingIntoTheScene) {
    const struct {
        const char* mode;
        const char* script;
    } screens[] = {
        {"menu", "frames 30\n"},
        {"menu", "frames 30\nclick BtnPuntuacions\nframes 5\n"},
        {"menu", "frames 30\nclick BtnInstruccions\nframes 5\nkey Tab\nframes 2\n"},
        {"joc", "frames 20\ntap-cell 1 1\npickup Triplicar -2 2\nframes 3\n"},
        {"joc", "ball 7 0 5 0\nseconds 2\ntype InputNomUsuari Ann\nkey Tab\nframes 3\n"},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.script);
        Start(s.mode);
        Run(s.script);
        const rg::UiFocus& focus = runtime->Engine().KeyFocus();
        input.focusedId = focus.Shown() ? focus.FocusedId() : 0;
        input.seconds = 0.25;  // the caret shows
        const nlohmann::json before = State();
        const rg::UiDrawList first = Build();
        EXPECT_EQ(State(), before);
        Build();
        EXPECT_EQ(State(), before);
        EXPECT_TRUE(list == first);
        EXPECT_GT(list.front.items.size(), 5u);
    }
}

TEST_F(GameUiDrawList, TheTop100ListIsCutToItsRectangleAndTheTitleIsNot) {
    Start("menu");
    Run("frames 30\nclick BtnPuntuacions\nframes 5\n");
    const rg::Text* rows = cj().dp->TextPuntuacions;
    ASSERT_NE(rows, nullptr);
    Build(1080, 1920);
    const rg::UiTextRun* run = RunOf(rows);
    ASSERT_NE(run, nullptr) << "the list shows its loading text";
    EXPECT_TRUE(run->clipped);
    EXPECT_EQ(run->box, rows->gameObject().GetComponent<rg::RectTransform>()->rect);
    size_t plain = 0;
    for (const rg::UiTextRun& r : list.front.texts) plain += r.clipped ? 0 : 1;
    EXPECT_EQ(plain + 1, list.front.texts.size()) << "only the scrolled list is cut";
}

}  // namespace

namespace {

double Luminance(const rg::Color& c) {
    auto channel = [](float v) { return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(const rg::Color& a, const rg::Color& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ring is drawn last, its inner outline over the control's edge: it must stand off both the
// white name field it surrounds and the dark card around that.
TEST_F(GameUiDrawList, TheFocusRingStandsOffAWhiteNameFieldAndTheDarkCard) {
    Start("joc");
    Run("frames 2\nball 7 0.5 1 0\nseconds 3\n");
    for (int k = 0; k < 10 && State()["focus"]["object"] != "InputNomUsuari"; ++k) Run("key Tab\nframes 1\n");
    ASSERT_EQ(State()["focus"]["object"], "InputNomUsuari");
    const rg::UiFocus& focus = runtime->Engine().KeyFocus();
    input.focusedId = focus.FocusedId();
    Build(1080, 1920);
    ASSERT_GE(list.front.quads.size(), 2u);
    const rg::Color ring = list.front.quads.back().color;
    const rg::Color field = cj().dp->InputNomUsuari->gameObject().GetComponent<rg::Image>()->color;
    const rg::Color card = Style::Card;  // the game-over card
    EXPECT_GE(Contrast(ring, field), 3.0) << "against the field";
    EXPECT_GE(Contrast(ring, card), 3.0) << "against the card";
}

}  // namespace
