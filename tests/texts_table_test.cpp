// The text table in its three languages, the built texts, the choice of language and the
// composed texts, through the texts component of the real scene; every key the game asks for on
// its screens is in the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "LogCapture.h"
#include "VerifiedBoardGame.h"
#include "app/replay/ReplayOverlay.h"
#include "app/replay/ReplayPace.h"
#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiComponents.h"
#include "texts/Literals.h"

namespace {

// A test can start one scene and then go through the languages inside it: `li()` is the texts
// component of the running game, and Language() makes it load another table without building the
// scene again.
class Texts : public GameFixture {
protected:
    Literals& li() { return *cj().li; }
    // Chooses the device language again and reruns the component's start-up.
    void Language(const std::string& code) {
        // The code must be set first: Start() is what reads it and picks the table.
        rg::Application::SetSystemLanguage(code);
        li().Start();
    }
    // The keys of `keys` that `in` lacks, one line each.
    static std::string Missing(const std::set<std::string>& keys, const std::set<std::string>& in) {
        // The keys come back as text, so a comparison with "" prints the lacking ones by name when
        // it fails.
        std::string missing;
        for (const std::string& key : keys)
            if (!in.count(key)) missing += key + "\n";
        return missing;
    }
};

// The game against the verified board's routes answered in-process, taken through the menu's and
// the game's screens in both scene modes, the service's failures included.
class TextsOnEveryScreen : public VerifiedBoardGame {
protected:
    using Answer = FakeVerifiedService::Answer;

    // The answer to one route instead of the usual one.
    static std::function<std::optional<Answer>(const FakeVerifiedService::Call&)> Answering(std::string route,
                                                                                            Answer answer) {
        // Route and answer are captured by value, as the function outlives this call. nullopt
        // leaves the request to the service's usual answer, and routes must match in full, so
        // "tickets" does not catch "tickets?board=daily".
        return [route, answer](const FakeVerifiedService::Call& c) -> std::optional<Answer> {
            if (c.route == route) return answer;
            return std::nullopt;
        };
    }

    // The menu's one-line notices: the local service's, the day's game's, and the switch of a
    // board that gives no ticket.
    void TourTheMenusNotices(const std::string& lang) {
        // The launcher's error is set before the game starts, so each one needs a start of its
        // own.
        for (const char* error : {"busy", "failed"}) {
            localServiceError = error;
            StartAtMenu(lang);
        }
        // Left set, the error would go into the starts below as well.
        localServiceError.clear();
        const Answer daily[] = {Answer::With(404, R"({"error":"no such route"})"),
                                Answer::With(429, R"({"error":"slow down"})"), Answer::NoReply()};
        for (const Answer& answer : daily) {
            // A new service drops what the last round's game left in it, along with its override.
            service = FakeVerifiedService();
            service.instead = Answering("tickets?board=daily", answer);
            StartAtMenu(lang);
            Run("click BtnPartidaDiaria\nframes 3\n");
        }
        service = FakeVerifiedService();
        // Without a query this is another route than the daily game's above, so here the override
        // refuses the tickets asked for without a board.
        service.instead = Answering("tickets", Answer::With(429, R"({"error":"too many unstarted tickets"})"));
        StartAtMenu(lang);
        Run("click BtnPuntuacions\nframes 2\n");
    }

    // Instructions, credits, the Top 100 on both boards with each list (one unanswered) and the
    // player's rank under it, a row's game that cannot be had, the quit, pause and game-over
    // questions, and a game to its end with its score saved.
    void TourTheScreens(const std::string& lang) {
        // This also removes the ticket override left by the notices tour; with it the game below
        // would get no ticket.
        service = FakeVerifiedService();
        service.top = nlohmann::json::array(
            {{{"id", "00000000000000aa"}, {"name", "Gus"}, {"timeMs", 99000}, {"date", "2027-01-02T08:00:00Z"}}});
        // Rank 250 lies outside the hundred rows of the list, so the player's line can only come
        // from this answer; the key holds the same name as the saved NomUsuari below.
        service.ranks["name=Zoe"] = {
            {"rank", 250},
            {"rows",
             nlohmann::json::array({{{"id", "00000000000000f1"}, {"name", "Zoe"}, {"timeMs", 3000}, {"rank", 250}}})}};
        // Only the month list goes unanswered, so its failure text and the other lists' normal
        // texts are met in one tour.
        service.instead = Answering("month", Answer::NoReply());
        canWatchLastGame = true;
        Start("menu", R"({"NoEsLaPrimeraPartida":1,"NomUsuari":"Zoe"})", lang, 7);
        // The fake is attached to the application after Start() and before the frames below. The
        // application holds a plain pointer, which stays valid because `service` belongs to the
        // fixture.
        rg::Application::Get().http = &service;
        Frames(3);
        // BtnTaulerVerificat is pressed twice: once to change board and, after the list buttons,
        // once to change back. The quit question is answered with btnNo, since the same run goes
        // on in the next script.
        Run("click BtnInstruccions\nframes 1\nclick BtnTancarInstruccions\nclick BtnCredits\nframes 1\n"
            "click BtnTancarCredits\nclick BtnPuntuacions\nframes 1\nclick BtnTaulerVerificat\nframes 1\n"
            "click BtnVeureVerificada\nframes 2\nclick BtnVistaSetmana\nframes 1\nclick BtnVistaMes\nframes 1\n"
            "click BtnVistaDia\nframes 1\nclick BtnVistaSempre\nframes 1\nclick BtnTaulerVerificat\nframes 1\n"
            "click BtnTancarPuntuacions\nclick BtnSortir\nclick btnNo\n");
        // Both questions in the pause menu are answered no, so the game can go on after
        // BtnContinuar and be brought to its end by the last line.
        Run("click BtnJugar\nframes 2\nback\nframes 1\nclick BtnReiniciarPausa\nclick btnNo\n"
            "click BtnMenuPrincipalPausa\nclick btnNo\nclick BtnContinuar\nframes 1\n"
            "tap-cell 3 3\nseconds 1\nball 7 0 5 0\nseconds 2\n");
        // The clicks below need the game-over screen. A fatal check leaves only this function, not
        // the test that called it.
        ASSERT_EQ(State()["estat"], "JocAcabat");
        Run("click BtnMenuPrincipalGameOver\nclick btnNo\n");
        Save("Zoe");
        Run("frames 2\nclick BtnPuntuacionsGameOver\nframes 1\n");
        // The fixture lives through all three languages, so the flag is put back before the next
        // round starts.
        canWatchLastGame = false;
    }
};

// A key in one language's table is in every language's.
TEST_F(Texts, EveryLanguageHasTheSameKeysAndOnlyTheEmptyTitleIsEmpty) {
    Start("menu");
    std::map<std::string, std::set<std::string>> keys;
    for (const char* lang : {"ca", "es", "en"}) {
        Language(lang);
        for (const auto& [key, text] : li().dic) {
            keys[lang].insert(key);
            EXPECT_EQ(text.empty(), key == "TextTitolMenuConfirmacio0") << lang << " " << key;
        }
    }
    // Tables that were all empty would agree with each other; one known key shows that the English
    // one was loaded.
    ASSERT_TRUE(keys["en"].count("BtnJugar"));
    // Comparing each with English is enough: two tables with the same keys as a third have the
    // same keys as each other.
    for (const char* lang : {"ca", "es"}) {
        EXPECT_EQ(Missing(keys["en"], keys[lang]), "") << "in en, not in " << lang;
        EXPECT_EQ(Missing(keys[lang], keys["en"]), "") << "in " << lang << ", not in en";
    }
}

// Every key the game asks the texts component for, on its scenes and screens in each language, is
// in the table: a key it lacks is logged as an error when asked for (see
// AMissingKeyIsLoggedAsAnErrorAndGivesTheEmptyText).
TEST_F(TextsOnEveryScreen, EveryKeyTheGameAsksForIsInEachLanguagesTable) {
    // The capture has to stand before the first start, because texts are already asked for while a
    // scene starts.
    LogCapture log;
    for (const char* lang : {"ca", "es", "en"}) {
        SCOPED_TRACE(lang);
        TourTheMenusNotices(lang);
        TourTheScreens(lang);
    }
    std::set<std::string> missing;
    // The prefix is the start of the message "Clau 'NoExisteix' no trobada" checked further down.
    // If that wording changes, this filter has to change with it, or it finds nothing and the test
    // passes whatever is missing.
    for (const std::string& message : log.messages)
        if (message.starts_with("Clau '")) missing.insert(message);
    EXPECT_EQ(missing, std::set<std::string>{});
}

// The table texts are compared raw, with {0} still in place; the credits are built texts, filled
// from the settings added below.
TEST_F(Texts, TextsAreExactToTheCharacter) {
    const struct {
        const char* lang;
        const char* key;
        const char* text;
    } cases[] = {
        {"en", "TextBestScore1", "Score: {0}.\nCongratulations! "},
        {"ca", "TextBestScore1", "Puntuació: {0}.\nFelicitats! "},
        {"es", "TextBestScore1", "Puntuación: {0}.\nFelicidades! "},
        {"ca", "BtnCredits", "Crèdits"},
        {"ca", "TextRodaCubsIlimitats", "Blocs il·limitats"},
        {"es", "TextMenuConfirmacio0", "¿Estás seguro de que quieres hacer eso?"},
        {"es", "TextMenuConfirmacio5", "No has guardado la puntuación. Estás seguro de que quieres salir?"},
        {"ca", "BtnReiniciarPuntuacions", "Esborrar\npuntuacions"},
        {"es", "BtnReiniciarPuntuacions", "Borrar\npuntuaciones"},
        {"ca", "TextTempsABatir", "Següent rècord ({0})"},
        {"en", "TextPuntuacioNoGuardada", "High score couldn't be saved"},
        {"ca", "TextPuntuacioNoGuardada", "La puntuació no s'ha pogut desar"},
        {"es", "BtnContinuarAmbVideo", "Continuar (Vídeo)"},
        {"en", "PlaceholderNomUsuari", "Enter your name here"},
        {"es", "TitolGameOver1", "Nuevo Récord!"},
        {"en", "NoHiHaPuntuacions", "There's no scores yet"},
        {"en", "TitolPuntuacions", "Top 100"},
        {"ca", "TitolPuntuacions", "Top 100 mundial"},
        {"es", "TitolPuntuacions", "Top 100 mundial"},
        {"en", "TextGiraTelefon", "Turn your phone upright"},
        {"ca", "TextGiraTelefon", "Gira el telèfon en vertical"},
        {"es", "TextGiraTelefon", "Gira el teléfono en vertical"},
        {"en", "TextCredits", "<b>Contact:</b>\nme{1}@example.org\n\n<b>Music:</b>\nhttps://music.example/"},
        {"ca", "TextCredits", "<b>Contacte:</b>\nme{1}@example.org\n\n<b>Música:</b>\nhttps://music.example/"},
        {"es", "TextCredits", "<b>Contacto:</b>\nme{1}@example.org\n\n<b>Musica:</b>\nhttps://music.example/"},
    };
    // A value holding a placeholder is not filled in again.
    settings += "[credits]\nemail = \"me{1}@example.org\"\nmusic_link = \"https://music.example/\"\n";
    Start("menu");
    for (const auto& c : cases) {
        Language(c.lang);
        EXPECT_EQ(li().GetLiteral(c.key), c.text) << c.lang << " " << c.key;
    }
    // The version text is built, not stored per language, so it is compared with what the
    // application reports and needs no edit when the version changes.
    for (const char* lang : {"ca", "es", "en"}) {
        Language(lang);
        EXPECT_EQ(li().GetLiteral("TextVersio"), "v" + rg::Application::Version()) << lang;
    }
}

// A launcher whose local service did not start says so (--local-service-error): the menu shows
// one line in the player's language, and nothing without it.
TEST_F(Texts, TheMenuSaysWhyTheLocalTop100IsMissing) {
    const struct {
        const char* error;
        const char* lang;
        const char* text;  // null: no notice
    } cases[] = {
        {"", "en", nullptr},
        {"busy", "en", "Local Top 100 unavailable: another Rollguard is using it"},
        {"busy", "ca", "Top 100 local no disponible: un altre Rollguard el fa servir"},
        {"busy", "es", "Top 100 local no disponible: otro Rollguard lo está usando"},
        {"failed", "en", "Local Top 100 unavailable: its service could not start"},
        {"failed", "es", "Top 100 local no disponible: el servicio no se pudo iniciar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.error) + " " + c.lang);
        localServiceError = c.error;
        Start("menu", R"({"NoEsLaPrimeraPartida":1})", c.lang);
        Frames(2);
        const nlohmann::json state = State();
        const nlohmann::json& active = state["active"];
        // Visibility is taken from the list of active objects, and the text is compared only where
        // a notice is expected.
        const bool shown = std::find(active.begin(), active.end(), "AvisServeiLocal") != active.end();
        EXPECT_EQ(shown, c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(state["shown"]["AvisServeiLocal"], c.text);
        }
    }
}

// The credits that the play launcher (scripts/play and rollguard-play) writes name the music once, in
// the player's language: with no line of its own in the settings, the texts table gives it.
TEST_F(Texts, PlayScriptCreditsNameTheMusicOnceInThePlayersLanguage) {
    // The launcher is read as text from the source tree and not run, so its credits lines must
    // stay in the form the loop below recognises.
    std::ifstream play(std::string(ROLLGUARD_SOURCE_DIR) + "/packaging/rollguard-play");
    std::string credits;
    bool inCredits = false;
    // A line starting with [ opens or closes the section. Inside it, lines with " = " are kept,
    // empty ones skipped, and any other line ends it, so shell code after the settings is left
    // out.
    for (std::string line; std::getline(play, line);) {
        if (line.rfind("[", 0) == 0) inCredits = line == "[credits]";
        else if (inCredits && line.find(" = ") != std::string::npos) credits += line + "\n";
        else if (inCredits && !line.empty()) inCredits = false;
    }
    ASSERT_NE(credits.find("email = "), std::string::npos) << "the play script writes no credits";
    settings += "[credits]\n" + credits;
    Start("menu");
    const struct {
        const char* lang;
        const char* label;
        const char* line;
    } cases[] = {{"en", "<b>Music:</b>", "Original tracks made for Rollguard"},
                 {"ca", "<b>Música:</b>", "Temes originals fets per a Rollguard"},
                 {"es", "<b>Musica:</b>", "Temas originales hechos para Rollguard"}};
    for (const auto& c : cases) {
        Language(c.lang);
        const nlohmann::json label = State()["labels"]["TextCredits"];
        ASSERT_TRUE(label.is_string()) << c.lang;
        const std::string text = label.get<std::string>();
        size_t count = 0;
        // The search goes on one character after each hit, so a label that came both from the
        // settings and from the table would count as two.
        for (size_t at = text.find(c.label); at != std::string::npos; at = text.find(c.label, at + 1)) ++count;
        EXPECT_EQ(count, 1u) << c.lang << ": " << text;
        const std::string tail = std::string(c.label) + "\n" + c.line;
        // min() keeps the start from wrapping below zero: a text shorter than the expected end is
        // compared whole, and so fails with its content shown.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail) << c.lang;
        EXPECT_EQ(State()["shown"]["TextCredits"].get<std::string>().find(c.line) != std::string::npos, true) << c.lang;
    }
}

// The simulated ads SDK's banner and rewarded video carry the game's words, in its language.
TEST_F(Texts, TheAdsPlaceholdersSpeakThePlayersLanguage) {
    // video_seconds sets the countdown's start, which is where the 3 in the expected texts comes
    // from.
    settings +=
        "[ads]\napp_id = \"ca-app-pub-0000000000000000~0000000000\"\n"
        "banner_id = \"ca-app-pub-0000000000000000/0000000001\"\n"
        "rewarded_id = \"ca-app-pub-0000000000000000/0000000002\"\nvideo_seconds = 3\n";
    Start("joc");
    Frames(3);
    ASSERT_TRUE(rg::AdsSdk::Instance().BannerVisible());
    ASSERT_TRUE(rg::RewardedVideo::Instance().IsLoaded());
    rg::RewardedVideo::Instance().Show();
    Frames(1);
    const struct {
        const char* lang;
        const char* badge;
        const char* title;
        const char* bannerNote;
        const char* videoNote;
        const char* seconds;
        const char* second;
    } cases[] = {
        {"ca", "Anunci", "Publicitat", "bàner de mostra de l'SDK d'anuncis simulat",
         "Vídeo amb recompensa de l'SDK d'anuncis simulat", "Recompensa d'aquí a 3 segons",
         "Recompensa d'aquí a 1 segon"},
        {"es", "Anuncio", "Publicidad", "banner de muestra del SDK de anuncios simulado",
         "Vídeo con recompensa del SDK de anuncios simulado", "Recompensa en 3 segundos", "Recompensa en 1 segundo"},
        {"en", "Ad", "Advertisement", "placeholder banner of the simulated ads SDK",
         "Rewarded video of the simulated ads SDK", "Reward in 3 seconds", "Reward in 1 second"},
    };
    for (const auto& c : cases) {
        // No frame runs between the languages, so the video stands still and the countdown is the
        // same for all three.
        Language(c.lang);
        const nlohmann::json shown = State()["shown"];
        EXPECT_EQ(shown["AdBannerBadge"], c.badge) << c.lang;
        EXPECT_EQ(shown["AdBannerTitle"], c.title) << c.lang;
        EXPECT_EQ(shown["AdBannerNote"], c.bannerNote) << c.lang;
        EXPECT_EQ(shown["AdVideoTitle"], c.title) << c.lang;
        EXPECT_EQ(shown["AdVideoNote"], c.videoNote) << c.lang;
        EXPECT_EQ(shown["AdVideoCountdown"], c.seconds) << c.lang;
    }
    Frames(60 + 30);  // 1.5 s left: "1 second" from 1 s on
    // About 131 frames have now run since Show(), 2.2 seconds at 60 a second, which leaves about
    // 0.8 of the 3; rounded up, that is the "1 second" expected below.
    Frames(40);
    // A video already over would also have no more than a second left, so the overlay is checked
    // first.
    ASSERT_TRUE(rg::AdsSdk::Instance().OverlayActive());
    ASSERT_LE(rg::AdsSdk::Instance().OverlaySecondsLeft(), 1.0);
    for (const auto& c : cases) {
        Language(c.lang);
        EXPECT_EQ(State()["shown"]["AdVideoCountdown"], c.second) << c.lang;
    }
    rg::RewardedVideo::Instance().Finish();
    Frames(1);
    EXPECT_FALSE(State()["shown"].contains("AdVideoCountdown")) << "only what is on screen";
}

// The page's fonts are cut down to the characters listed in the web build: every text of the table
// in the three languages, the ads placeholders' words and the marks on the replay's controls are
// among them (a missing one is drawn as U+FFFD in the page only).
TEST_F(Texts, ThePagesFontsHoldEveryCharacterTheGameDraws) {
    std::ifstream build(std::string(ROLLGUARD_SOURCE_DIR) + "/cmake/WebTargets.cmake");
    const std::string cmake((std::istreambuf_iterator<char>(build)), std::istreambuf_iterator<char>());
    const std::string key = "set(WEB_FONT_GLYPHS \"";
    const size_t from = cmake.find(key);
    ASSERT_NE(from, std::string::npos);
    std::vector<std::pair<char32_t, char32_t>> ranges;
    std::stringstream list(cmake.substr(from + key.size(), cmake.find('"', from + key.size()) - from - key.size()));
    for (std::string item; std::getline(list, item, ',');) {
        const size_t dash = item.find('-');
        // The first two characters of an item, as in U+20-7E, are skipped and the rest is read as
        // hexadecimal: 0x20 to 0x7E. Without a dash, dash - 2 is a huge count, which substr cuts
        // to the end of the item, and the range holds one character.
        const auto low = static_cast<char32_t>(std::stoul(item.substr(2, dash - 2), nullptr, 16));
        ranges.push_back({low, dash == std::string::npos
                                   ? low
                                   : static_cast<char32_t>(std::stoul(item.substr(dash + 1), nullptr, 16))});
    }
    ASSERT_GT(ranges.size(), 3u);

    std::vector<std::string> texts;
    Start("menu");
    for (const char* lang : {"ca", "es", "en"}) {
        Language(lang);
        for (const auto& [k, text] : li().dic) texts.push_back(text);
        const rg::AdPlaceholderTexts& ads = rg::AdsSdk::Instance().PlaceholderTexts();
        texts.insert(texts.end(), {ads.badge, ads.bannerTitle, ads.bannerNote, ads.videoNote, ads.countdown});
    }
    ReplayPace pace{rg::replay::Replay{}};
    ReplayOverlay overlay(pace);
    // The second pass pauses the replay once, so the marks drawn while playing and while paused
    // are both collected. An empty replay is enough, as only the texts of the controls are read.
    for (const bool paused : {false, true}) {
        if (paused) pace.TogglePause();
        overlay.Refresh({});
        for (const auto& o : overlay.GetScene().Objects())
            if (const auto* text = o->GetComponent<rg::Text>()) texts.push_back(text->text);
    }
    for (const std::string& text : texts)
        for (const char32_t c : rg::DecodeUtf8(text)) {
            // A line break moves to the next line and needs no glyph, so the list need not hold
            // it.
            if (c == '\n') continue;
            const bool listed =
                std::any_of(ranges.begin(), ranges.end(), [c](auto r) { return c >= r.first && c <= r.second; });
            EXPECT_TRUE(listed) << "U+" << std::hex << static_cast<uint32_t>(c) << " in \"" << text << "\"";
        }
}

TEST_F(Texts, InstructionsCarryTheSevenBonusColoursInOrder) {
    Start("menu");
    Language("en");
    const std::string text = li().GetLiteral("TextInstruccions");
    // rfind from position 0 can match only at the very start, so this checks how the text begins.
    EXPECT_EQ(text.rfind("The aim of the game is to keep the ball on the board. Click to place cubes", 0), 0u);
    EXPECT_NE(text.find("boosters.\n\nThere's 7 types of boosters:\n<color=#00DBFF><b>Blue:</b></color> "
                        "Unlimited blocks\n<color=#FFFF00><b>Yellow:</b></color> Walls\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n<color=#C0C0C0><b>Gray:</b></color> Unbreakable blocks\n"
                        "<color=#000000><b>Black:</b></color> Triple ball"),
              std::string::npos);
    // 11 is the length of "Triple ball": nothing may follow the last colour.
    EXPECT_EQ(text.substr(text.size() - 11), "Triple ball");
    for (const char* lang : {"ca", "es", "en"}) {
        Language(lang);
        const std::string t = li().GetLiteral("TextInstruccions");
        EXPECT_EQ(t.find('{'), std::string::npos) << lang << ": every placeholder is filled";
        EXPECT_NE(t.find("<color=#FF9C3C>"), std::string::npos) << lang;
        EXPECT_EQ(li().TextInstruccions->text, t) << lang << ": the label shows it";
    }
    Language("ca");
    EXPECT_NE(li().GetLiteral("TextInstruccions").find("<color=#FF00FF><b>Rosa:</b></color> Blocs als quatre costats"),
              std::string::npos);
}

// Only the part before _ or - counts, in either case: es_ES gives Spanish, and CA-es gives
// Catalan, not Spanish. A code with no table, the empty one included, gives English.
TEST_F(Texts, TheDeviceLanguageChoosesTheTableAndEveryOtherLanguageGivesEnglish) {
    const struct {
        const char* code;
        const char* instruccions;
        const char* titolPuntuacions;
    } cases[] = {
        {"ca", "Instruccions", "Top 100 mundial"},
        {"es", "Instrucciones", "Top 100 mundial"},
        {"en", "How to play", "Top 100"},
        {"fr", "How to play", "Top 100"},
        {"", "How to play", "Top 100"},
        {"es_ES", "Instrucciones", "Top 100 mundial"},
        {"CA-es", "Instruccions", "Top 100 mundial"},
    };
    Start("menu");
    for (const auto& c : cases) {
        Language(c.code);
        // Catalan and Spanish share the Top 100 title, so this caption is the one that tells them
        // apart.
        EXPECT_EQ(li().BtnInstruccions->text, c.instruccions) << "'" << c.code << "'";
        EXPECT_EQ(li().TitolPuntuacions->text, c.titolPuntuacions) << "'" << c.code << "'";
    }
}

TEST_F(Texts, SceneStartWritesEveryCaptionInTheChosenLanguage) {
    const struct {
        const char* lang;
        std::map<std::string, std::string> labels;
    } cases[] = {
        {"ca",
         {{"BtnJugar", "Jugar"},
          {"TitolPuntuacions", "Top 100 mundial"},
          {"BtnSi", "Sí"},
          {"TitolGameOver", "Nou Rècord!"},
          {"TextTempsABatir", "Següent rècord ({0})"},
          {"TextConfirmacio", "Esteu segur que voleu fer això?"},
          {"TextTitolConfirmacio", ""},
          {"PlaceholderNomUsuari", "Nom"},
          {"TextBestScore", ""},
          {"TextPuntuacioGuardada", ""}}},
        {"es",
         {{"BtnOcultarMenu", "Ocultar menú"},
          {"BtnContinuarAmbVideo", "Continuar (Vídeo)"},
          {"TextRodaAlentir", "Bola más grande"},
          {"BtnReiniciarPuntuacions", "Borrar\npuntuaciones"}}},
        {"fr", {{"BtnJugar", "Play"}, {"TextVelocitat", "Speed"}, {"BtnCredits", "About"}}},
    };
    for (const auto& c : cases) {
        // The language goes in with the start here, so the captions checked are those written by
        // the scene's own start and not by a later change.
        Start("menu", R"({"NoEsLaPrimeraPartida":1})", c.lang);
        Frames(1);
        const nlohmann::json labels = State()["labels"];
        // No game has been played, so the record caption still shows its {0} and the score
        // sentence is blank.
        for (const auto& [name, text] : c.labels) EXPECT_EQ(labels[name], text) << c.lang << " " << name;
    }
}

TEST_F(Texts, AMissingKeyIsLoggedAsAnErrorAndGivesTheEmptyText) {
    Start("menu");
    std::vector<std::pair<rg::LogLevel, std::string>> logged;
    // The sink is changed after Start(), so what the start logs is not counted; the lambda writes
    // to the local `logged`.
    auto previous = rg::Log::SetSink([&](rg::LogLevel level, std::string_view m) { logged.emplace_back(level, m); });
    const std::string text = li().GetLiteral("NoExisteix");
    // The old sink goes back before the checks: a failed ASSERT leaves the test at once, and a
    // sink left behind would write to a vector that is gone.
    rg::Log::SetSink(previous);
    EXPECT_EQ(text, "");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, rg::LogLevel::Error);
    EXPECT_EQ(logged[0].second, "Clau 'NoExisteix' no trobada");
}

// The default kind comes after one with a title, so its empty title also shows that the earlier
// one is cleared.
TEST_F(Texts, TheDialogTextsFollowTheKindOfQuestion) {
    using Tipus = Literals::TipusMenuConfirmacio;
    const struct {
        Tipus kind;
        const char* title;
        const char* message;
    } cases[] = {
        {Tipus::SortirSenseGuardarPuntuacions, "Score not saved",
         "You haven't saved your score. Are you sure you want to quit?"},
        {Tipus::Default, "", "Are you sure you want to do this?"},
        {Tipus::MenuPrincipal, "Return to main menu",
         "Are you sure you want to quit the current game and return to the main menu?"},
    };
    Start("menu");
    Frames(1);
    for (const auto& c : cases) {
        li().CanviaTipusMenuConfirmacioPer(c.kind);
        EXPECT_EQ(li().TextTitolConfirmacio->text, c.title);
        EXPECT_EQ(li().TextConfirmacio->text, c.message);
    }
}

// Place 0 leaves out the sentence about the place, and place 1 ends with two exclamation marks in
// place of one.
TEST_F(Texts, TheScoreSentenceShowsTheTimeAndThePlaceInLime) {
    const struct {
        const char* lang;
        int32_t pos;
        const char* text;
    } cases[] = {
        {"en", 3,
         "Score: <color=#C0ff00>01:23.4</color>.\nCongratulations! You got position <color=#C0ff00>3</color>!"},
        {"en", 1,
         "Score: <color=#C0ff00>01:23.4</color>.\nCongratulations! You got position <color=#C0ff00>1</color>!!"},
        {"en", 0, "Score: <color=#C0ff00>01:23.4</color>.\nCongratulations! "},
        {"ca", 12,
         "Puntuació: <color=#C0ff00>01:23.4</color>.\nFelicitats! Has quedat a la posició "
         "<color=#C0ff00>12</color>!"},
    };
    Start("menu");
    for (const auto& c : cases) {
        Language(c.lang);
        // 83456 ms are 1 minute, 23 seconds and 456 ms, shown as 01:23.4: the tenths are cut off,
        // not rounded up to 5.
        li().EstablirTextBestScore(DateTime::Zero().AddMilliseconds(83456), c.pos);
        EXPECT_EQ(li().TextBestScore->text, c.text) << c.lang << " place " << c.pos;
    }
}

}  // namespace
