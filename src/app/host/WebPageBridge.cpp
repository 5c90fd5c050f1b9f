/*
 * Tells the web page about a change only when one happened: each frame compares the game with the
 * state last sent, kept in the file-wide `shown`, and calls the page's script on a difference. The
 * functions that read a game's scene first make its engine context current for their scope,
 * because the scene and time lookups take no context argument.
 */
#ifdef __EMSCRIPTEN__
#include "app/host/WebPageBridge.h"

#include <emscripten.h>

#include <string>

#include "app/host/Host.h"
#include "app/runtime/GameRuntime.h"
#include "game/ControladorJoc.h"
#include "platform/Facades.h"
#include "platform/core/EngineContext.h"
#include "platform/window/WebPage.h"
#include "scene/GameSceneAssets.h"
#include "scores/VerifiedBoard.h"
#include "screen/Audio.h"
#include "texts/Literals.h"

// clang-format off
EM_JS(void, rg_page_game_state, (int playing, const char* uprightHint), {
    if (Module.rollguardPage) Module.rollguardPage.gameState(!!playing, UTF8ToString(uprightHint));
});
EM_JS(void, rg_page_leave, (), {
    if (Module.rollguardPage) Module.rollguardPage.leave();
});
// clang-format on

namespace {

struct PageState {
    bool playing = false;
    std::string hint;
    size_t ticketWrites = 0;
    bool left = false;
};
PageState shown;

}  // namespace

extern "C" {
// The phone's back gesture (the page's history entry popped): the back key, as Escape is on the
// desktop, through the same input path (so a replay of the game holds it too).
EMSCRIPTEN_KEEPALIVE void rg_web_back() { rg::Input::PressBack(); }
}

namespace rg::web {

void AfterGameFrame(GameRuntime* played) {
    bool playing = false;
    // Starts from the hint last sent, so a step without a game or its texts sends no empty hint.
    std::string hint = shown.hint;
    if (played) {
        const rg::CurrentContext own(played->Context());
        const ControladorJoc* cj = ControladorJoc::OfScene();
        // A game in the Jugant state with its time scale at 0 is paused, and counts as not
        // playing.
        playing = cj && cj->estat == ControladorJoc::Estat::Jugant && rg::Time::timeScale() > 0;
        if (cj && cj->li) hint = cj->li->GetLiteral("TextGiraTelefon");
    }
    if (playing != shown.playing || hint != shown.hint) {
        shown.playing = playing;
        shown.hint = hint;
        rg_page_game_state(playing, hint.c_str());
    }
    if (const VerifiedBoard* board = played ? played->Verified() : nullptr;
        board && board->TicketWrites() != shown.ticketWrites) {
        shown.ticketWrites = board->TicketWrites();
        PersistFiles();
    }
}

bool LeavePageWhenEnded(const Host& host) {
    if (!host.Ended()) return false;
    // The page is asked once, while later calls still answer true.
    if (!shown.left) {
        shown.left = true;
        rg_page_leave();
    }
    return true;
}

void StartMusicWhenSilent(GameRuntime& runtime) {
    const rg::CurrentContext own(runtime.Context());
    const ControladorJoc* cj = ControladorJoc::OfScene();
    // Once clips are set, later calls stop here and the track is left alone. While MusicClips()
    // gives nothing, the list stays empty and the next call tries again.
    if (!cj || !cj->au || !cj->au->clips.empty()) return;
    cj->au->clips = GameSceneAssets::MusicClips();
    if (!cj->au->clips.empty()) cj->au->CanviaPistaMusica();
}

}  // namespace rg::web
#endif
