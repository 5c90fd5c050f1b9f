// The symbol mode (accessibility.pickup_symbols): each bonus kind shows its own symbol over its
// pickup, the dark one an outline too, placed where the board camera shows the pickup; off by
// default, and the mode changes nothing of the game itself.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GameFixture.h"
#include "field/BonusKinds.h"
#include "field/GameobjectBonus.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiDrawList.h"

namespace {

using nlohmann::json;

// Pairs a settings text that switches the symbols on or off with a script that puts down one
// pickup of each kind. The tests then read the result from the state JSON or from the scene's
// objects.
class PickupSymbols : public GameFixture {
protected:
    void StartWithSymbols(bool on) {
        settings =
            std::string("[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n[accessibility]\npickup_symbols = ") +
            (on ? "true" : "false") + "\n";
        Start("joc");
    }
    static std::string AllKinds() {
        // Places the kinds in table order, one unit apart from x = -3, all at 1.5. The first line
        // reads "pickup", the kind's name, then "-3.000000 1.5", as to_string writes six decimals.
        std::string script = "frames 2\n";
        float x = -3;
        for (const BonusKind& kind : BonusKinds()) {
            script += std::string("pickup ") + kind.name + " " + std::to_string(x) + " 1.5\n";
            x += 1;
        }
        return script + "frames 2\n";
    }
};

TEST_F(PickupSymbols, EachKindShowsItsOwnSymbolAndOnlyTheDarkOneAnOutline) {
    StartWithSymbols(true);
    Run(AllKinds());
    std::set<std::string> symbols;
    int seen = 0;
    const json pickups = State()["pickups"];
    for (const json& p : pickups) {
        Bonuses::Bonus bonus;
        // Ends the test on an unknown name, since the lookup below needs the bonus that this call
        // fills in.
        ASSERT_TRUE(BonusFromName(p["kind"], bonus));
        const BonusKind& kind = BonusKindOf(bonus);
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(p["symbol"].is_string());
        EXPECT_EQ(p["symbol"], kind.symbol);
        EXPECT_GE(rg::UiIconCode(kind.symbol), 0) << "the renderer draws it";
        EXPECT_EQ(p["outline"], bonus == Bonuses::Bonus::Triplicar);
        symbols.insert(kind.symbol);
        ++seen;
    }
    // A lower bound, as a kind may turn up more than once. The set below drops repeats and so must
    // match the number of kinds exactly.
    EXPECT_GE(seen, Bonuses::NumBonus);
    EXPECT_EQ(symbols.size(), static_cast<size_t>(Bonuses::NumBonus)) << "one symbol per kind";
}

TEST_F(PickupSymbols, TheSymbolSitsOverThePickupAsTheBoardCameraShowsIt) {
    StartWithSymbols(true);
    Run(AllKinds() + "seconds 0.5\n");
    int checked = 0;
    for (rg::GameObject* pickup : rg::CurrentScene().FindGameObjectsWithTag(Tags::GameobjectBonus)) {
        const glm::vec3 p = pickup->transform.Position();
        for (rg::GameObject* symbol : pickup->transform.Children()) {
            if (symbol->name != GameobjectBonus::kNomSimbol) continue;
            const rg::UiRect& r = symbol->GetComponent<rg::RectTransform>()->rect;
            // The board camera: 100 reference pixels per board unit on the board's plane, the board
            // centred at (540, 960); its slight perspective shows a pickup's centre, a quarter unit
            // above the board, 40 / 39.75 times as far from the middle.
            const float perspective = 40.0f / (40.0f - p.y);
            EXPECT_NEAR(r.CenterX(), 540 + p.x * 100 * perspective, 0.5f);
            EXPECT_NEAR(r.CenterY(), 960 + p.z * 100 * perspective, 0.5f);
            EXPECT_NEAR(r.w, 0.85f * pickup->transform.localScale.x * 100 * perspective, 0.5f)
                << "sized with its pickup";
            ++checked;
        }
    }
    EXPECT_GE(checked, Bonuses::NumBonus);
}

TEST_F(PickupSymbols, OffByDefaultAndTheGameIsTheSameEitherWay) {
    const std::string script = AllKinds() + "tap-cell 3 3\nseconds 6\ntap-cell 6 2\nseconds 6\n";
    Start("joc");
    Run(script);
    json plain = State();
    for (const json& p : plain["pickups"]) {
        EXPECT_TRUE(p["symbol"].is_null());
        EXPECT_FALSE(p["outline"]);
    }
    StartWithSymbols(true);
    Run(script);
    json marked = State();
    // Compared first, so that a differing number of pickups is reported by itself and not as a
    // mismatch of two whole states.
    ASSERT_EQ(marked["pickups"].size(), plain["pickups"].size());
    for (json* state : {&plain, &marked})
        for (json& p : (*state)["pickups"]) {
            // Takes out the two fields that the mode is meant to change, from both states, so the
            // comparison below covers all the rest.
            p.erase("symbol");
            p.erase("outline");
        }
    EXPECT_EQ(marked, plain) << "symbols only draw: the same seed and script play the same game";
}

TEST(BonusKinds, OneEntryPerKindInEnumOrderWithReadableSymbolColours) {
    const auto& kinds = BonusKinds();
    std::set<std::string> names;
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        // The table is indexed by enum value, as the last check here does, so an entry out of
        // place would give a kind another's data.
        EXPECT_EQ(static_cast<size_t>(kinds[i].bonus), i);
        EXPECT_STREQ(BonusName(kinds[i].bonus), kinds[i].name);
        names.insert(kinds[i].name);
        // The symbol stands out from its ball: black on the light kinds, white on the dark one.
        const rg::Color c = kinds[i].colour, s = SymbolColour(kinds[i]);
        // The weights add up to 1, so black counts 0 and white 1. With the 0.4 margin a ball under
        // a black symbol must be above 0.4, and one under a white symbol below 0.6.
        const float ball = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        const float mark = 0.2126f * s.r + 0.7152f * s.g + 0.0722f * s.b;
        EXPECT_GT(std::abs(ball - mark), 0.4f);
    }
    EXPECT_EQ(names.size(), kinds.size());
    EXPECT_TRUE(kinds[static_cast<size_t>(Bonuses::Bonus::Triplicar)].outline);
}

}  // namespace
