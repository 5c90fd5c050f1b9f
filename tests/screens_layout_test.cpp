// The portrait layout, checked in numbers on every screen: everything drawn lies on the screen,
// no two visible buttons overlap, nothing of the HUD covers a board cell, and the banner's strip
// at the bottom holds no text and no control.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "field/Bonuses.h"
#include "platform/ui/UiSystem.h"
#include "scene/SceneContext.h"

namespace {

// The comparisons are strict, so rectangles that only share an edge do not overlap: with a from 0
// to 10 and b starting at 10, 10 < 10 fails.
bool Overlap(const rg::UiRect& a, const rg::UiRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Edges are inclusive here: a rectangle as large as outer still counts as inside, as full-screen
// backgrounds need.
bool Inside(const rg::UiRect& r, const rg::UiRect& outer) {
    return r.x >= outer.x && r.y >= outer.y && r.x + r.w <= outer.x + outer.w && r.y + r.h <= outer.y + outer.h;
}

// Walks up the parents from o itself, so an object counts as under itself; a null o gives false.
bool Under(const rg::GameObject* o, const rg::GameObject* ancestor) {
    for (; o; o = o->transform.Parent())
        if (o == ancestor) return true;
    return false;
}

class ScreensLayout : public ScreensFixture {
protected:
    // The name of the button a tap at the centre of the rectangle reaches, or "".
    static std::string Reached(const rg::UiRect& r) {
        // The object hit may be a label or image that is a child of the button, so the walk climbs
        // until it meets something that takes the tap.
        for (rg::GameObject* o = rg::UiSystem::HitTest(rg::CurrentScene(), r.CenterX(), r.CenterY()); o;
             o = o->transform.Parent())
            if (o->GetComponent<rg::Button>() || o->GetComponent<rg::PointerArea>()) return o->name;
        return "";
    }

    // Measures what is drawn, collects the buttons a tap really reaches, then compares those with
    // tappable and with each other. The list is a minimum: further reachable buttons are allowed
    // but join the overlap check.
    void CheckVisibleLayout(const std::vector<std::string>& tappable, bool boardTakesTouches) {
        constexpr rg::UiRect full{0, 0, Layout::ScreenW, Layout::ScreenH};
        // y grows upwards, so the strip is y from 0 to 150, and a text or control must start at
        // 150 or higher.
        constexpr float bannerH = 150;
        std::vector<std::pair<std::string, rg::UiRect>> reachable;
        for (rg::GameObject* o : rg::UiSystem::DrawOrder(rg::CurrentScene())) {
            const rg::UiRect r = o->GetComponent<rg::RectTransform>()->rect;
            const auto* text = o->GetComponent<rg::Text>();
            // Plain containers with neither image nor text are left out, as their rectangles may
            // be of any size.
            if (!o->GetComponent<rg::Image>() && !text) continue;
            EXPECT_TRUE(Inside(r, full)) << o->name;
            const bool control = o->GetComponent<rg::Button>() || o->GetComponent<rg::InputField>();
            // Backgrounds and dims that fill the screen would break the strip, board and overlap
            // rules by design, so those checks skip them.
            const bool fullScreen = r.w == full.w && r.h == full.h;
            if (((text && !text->text.empty()) || control) && !fullScreen) {
                EXPECT_GE(r.y, bannerH) << o->name << " lies in the banner's strip";
            }
            if (Under(o, cj().dp->UIPartida) && !fullScreen) {
                EXPECT_FALSE(Overlap(r, Layout::BoardRect)) << o->name << " covers the board";
            }
            // A button behind an open panel can still be in the draw order, but a tap at its
            // centre lands elsewhere. It is left out, or it would be reported as overlapping the
            // panel's own buttons.
            if (o->GetComponent<rg::Button>() && !fullScreen && Reached(r) == o->name)
                reachable.emplace_back(o->name, r);
        }
        std::vector<std::string> names;
        for (const auto& [name, r] : reachable) names.push_back(name);
        for (const std::string& name : tappable)
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " cannot be tapped";
        for (size_t i = 0; i < reachable.size(); ++i)
            for (size_t j = i + 1; j < reachable.size(); ++j)
                EXPECT_FALSE(Overlap(reachable[i].second, reachable[j].second))
                    << reachable[i].first << " and " << reachable[j].first;
        // The centre of the board must reach the cube area during play, and must not when a menu
        // or panel lies over it.
        EXPECT_EQ(Reached(Layout::BoardRect) == "AreaClickablePosarCub", boardTakesTouches);
    }
};

TEST_F(ScreensLayout, EveryScreenFitsThePortraitScreenWithoutOverlapsAndLeavesTheBoardAndBannerFree) {
    const std::vector<std::string> menu{"BtnJugar",       "BtnInstruccions", "BtnPuntuacions", "BtnCredits",
                                        "BtnOcultarMenu", "BtnSortir",       "BtnMute",        "BtnVibracio"};
    const std::vector<std::string> pause{"BtnContinuar",          "BtnReiniciarPausa", "BtnInstruccionsPausa",
                                         "BtnMenuPrincipalPausa", "BtnMute",           "BtnVibracio"};
    const std::vector<std::string> over{"BtnContinuarVideo",    "BtnGuardarPuntuacio",      "BtnPuntuacionsGameOver",
                                        "BtnReiniciarGameOver", "BtnMenuPrincipalGameOver", "BtnMute"};
    const struct {
        const char* name;
        const char* mode;
        // Run after the first frame to reach the screen under test; an empty text leaves the scene
        // as it starts.
        const char* steps;
        std::vector<std::string> tappable;
        bool board;
    } screens[] = {
        {"menu", "menu", "", menu, false},
        {"hidden menu", "menu", "click BtnOcultarMenu", {"BtnMostrarMenu", "BtnActivarGirCamera", "BtnMute"}, false},
        {"instructions", "menu", "click BtnInstruccions", {"BtnTancarInstruccions", "BtnMute"}, false},
        {"scores", "menu", "click BtnPuntuacions", {"BtnActualitzarPuntuacions", "BtnTancarPuntuacions"}, false},
        {"credits", "menu", "click BtnCredits", {"BtnTancarCredits"}, false},
        {"quit dialog", "menu", "back\nframes 1", {"btnSi", "btnNo"}, false},
        {"play", "joc", "", {"BtnMute", "BtnVibracio"}, true},
        {"pause", "joc", "back\nframes 1", pause, false},
        {"instructions over pause",
         "joc",
         "back\nframes 1\nclick BtnInstruccionsPausa",
         {"BtnTancarInstruccions"},
         false},
        {"game over", "joc", "lose", over, false},
        {"game over, saved", "joc", "lose\nclick BtnGuardarPuntuacio", {"BtnPuntuacionsGameOver"}, false},
        {"scores over game over", "joc", "lose\nclick BtnPuntuacionsGameOver", {"BtnTancarPuntuacions"}, false},
        {"restart dialog", "joc", "back\nframes 1\nclick BtnReiniciarPausa", {"btnSi", "btnNo"}, false},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        Start(s.mode, R"({"NoEsLaPrimeraPartida":1,"NomUsuari":"Anna"})");
        Frames(1);
        if (std::string(s.mode) == "joc") {
            // Every HUD element at once: all five wheels and the new-record banner.
            for (rg::Image* wheel : {cj().dp->RodaTempsBonusCubsIlimitats, cj().dp->RodaTempsBonusBarreres,
                                     cj().dp->RodaTempsBonusPlujaCubs, cj().dp->RodaTempsBonusAlentir,
                                     cj().dp->RodaTempsBonusCubsIrrompibles})
                wheel->gameObject().SetActive(true);
            cj().dp->NewRecord->gameObject().SetActive(true);
        }
        // The panels open after the wheels and the banner are switched on, so they are checked
        // over the fullest HUD.
        Steps(s.steps);
        CheckVisibleLayout(s.tappable, s.board);
    }
}

// A panel over the game covers each HUD text whole or leaves it whole under the dim: no piece
// of a text shows beside the panel's card.
TEST_F(ScreensLayout, PanelsOverTheGameLeaveNoPieceOfAHudText) {
    const struct {
        const char* steps;
        // Name of the object that forms the panel's card, looked up among the drawn objects.
        const char* card;
    } panels[] = {
        {"lose", "PantallaGameOverCaixa"},
        {"back\nframes 1", "PantallaPausaCaixa"},
        {"back\nframes 1\nclick BtnReiniciarPausa", "Caixa"},
        {"back\nframes 1\nclick BtnInstruccionsPausa", "PantallaInstruccionsCaixa"},
        {"lose\nclick BtnPuntuacionsGameOver", "PantallaPuntuacionsCaixa"},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.card);
        Start("joc", R"({"NoEsLaPrimeraPartida":1,"NomUsuari":"Anna"})");
        Frames(1);
        cj().dp->NewRecord->gameObject().SetActive(true);
        Steps(p.steps);
        const std::vector<rg::GameObject*> drawn = rg::UiSystem::DrawOrder(rg::CurrentScene());
        const auto card =
            std::find_if(drawn.begin(), drawn.end(), [&](rg::GameObject* o) { return o->name == p.card; });
        // Stops here if the panel did not open; the next line would otherwise dereference the end
        // iterator.
        ASSERT_NE(card, drawn.end());
        const rg::UiRect cardRect = (*card)->GetComponent<rg::RectTransform>()->rect;
        int texts = 0;
        for (rg::GameObject* o : drawn) {
            const auto* text = o->GetComponent<rg::Text>();
            if (!text || text->text.empty() || !Under(o, cj().dp->UIPartida)) continue;
            ++texts;
            const rg::UiRect r = o->GetComponent<rg::RectTransform>()->rect;
            // A text wholly apart from the card or wholly covered passes. One from x 0 to 100 on a
            // card starting at 50 fails: it overlaps and is not inside, so half of it would show.
            EXPECT_TRUE(!Overlap(r, cardRect) || Inside(r, cardRect)) << o->name << " shows in part beside the card";
        }
        // Guards against an empty pass: if the filter matched no text, the loop would check
        // nothing.
        EXPECT_GT(texts, 3);
    }
}

// The main menu frames the demonstration board: no control of the menu lies over it.
TEST_F(ScreensLayout, TheMainMenuLeavesTheTurningBoardInView) {
    Start("menu", R"({"NoEsLaPrimeraPartida":1})");
    Frames(1);
    int buttons = 0;
    for (rg::GameObject* o : rg::UiSystem::DrawOrder(rg::CurrentScene())) {
        if (!o->GetComponent<rg::Button>() || !Under(o, cj().dp->PantallaMenuPrincipal)) continue;
        ++buttons;
        EXPECT_FALSE(Overlap(o->GetComponent<rg::RectTransform>()->rect, Layout::MenuBoardRect))
            << o->name << " covers the board";
    }
    // Six are the names in the first test's menu list without BtnMute and BtnVibracio, which stay
    // on other screens too. The count also fails when the panel is not drawn, where the loop would
    // check nothing.
    EXPECT_EQ(buttons, 6);
}

}  // namespace
