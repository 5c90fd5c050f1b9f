// The one scene, "Game": the music object first (its start mutes before the controller's start
// applies the stored mute state), then the controller with its sibling components, the
// leaderboard client, cameras and light, the board, the screens, and the motion that answers events.
#include "ads/Anuncis.h"
#include "field/BoardCursor.h"
#include "field/Bonuses.h"
#include "field/GestionarCubs.h"
#include "game/Const.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/Facades.h"
#include "platform/core/Scene.h"
#include "scene/GameSceneAssets.h"
#include "scene/SceneContext.h"
#include "scene/SceneIndex.h"
#include "scores/vantelLeaderBoard.h"
#include "screen/Audio.h"
#include "screen/DadesPantalla.h"
#include "screen/EventFeed.h"
#include "screen/MenuConfirmacio.h"
#include "texts/Literals.h"

// Both accessors below return references into this one per-run object, so a value assigned through
// them is what the next BuildGameScene reads; changing it afterwards does not alter a scene
// already built.
GameSceneAssets& GameSceneAssets::OfRun() { return rg::PerRun<GameSceneAssets>(); }
std::vector<int>& GameSceneAssets::MusicClips() { return OfRun().musicClips; }
bool& GameSceneAssets::PickupSymbols() { return OfRun().pickupSymbols; }

// Fills ctx step by step, and the order matters because the builders dereference its pointers
// without null checks: BuildCameras writes into dp, and BuildBoard also needs cj, gc and
// templates.
void BuildGameScene(rg::Scene& scene) {
    SceneContext ctx{scene};

    rg::GameObject& music = scene.CreateObject("Musica");
    music.tag = Tags::AudioSource;
    ctx.au = &music.AddComponent<Audio>();
    ctx.au->clips = GameSceneAssets::MusicClips();

    rg::GameObject& controller = scene.CreateObject("ControladorJoc");
    controller.tag = Tags::GameController;
    ctx.cj = &controller.AddComponent<ControladorJoc>();
    ctx.gc = &controller.AddComponent<GestionarCubs>();
    ctx.dp = &controller.AddComponent<DadesPantalla>();
    ctx.bs = &controller.AddComponent<Bonuses>();
    ctx.ad = &controller.AddComponent<Anuncis>();
    ctx.mc = &controller.AddComponent<MenuConfirmacio>();
    ctx.li = &controller.AddComponent<Literals>();
    ctx.cursor = &controller.AddComponent<BoardCursor>();
    ctx.feed = &controller.AddComponent<EventFeed>();
    ctx.cj->au = ctx.au;
    // The listener captures this copied pointer, not ctx, because ctx is a local that is gone once
    // the build returns while the listener stays on the feed.
    Audio* au = ctx.au;
    ctx.feed->listeners.AddListener([au](const GameEvent& event) { au->SonaEfecte(event); });

    rg::GameObject& leaderboard = scene.CreateObject("vantelLeaderBoard");
    leaderboard.tag = Tags::LeaderBoard;
    ctx.lb = &leaderboard.AddComponent<vantelLeaderBoard>();

    // Must exist before any control is named, since Name and MakeButton push straight into
    // ctx.index.
    rg::GameObject& index = scene.CreateObject("SceneIndex");
    ctx.index = &index.AddComponent<SceneIndex>();

    ctx.templates = &scene.CreateObject("Plantilles");
    ctx.templates->SetActive(false);

    BuildCameras(ctx);
    BuildBoard(ctx);

    // Set before BuildScreens because Rect hangs every element given no parent on the canvas.
    ctx.canvas = &scene.CreateObject("Canvas");
    BuildScreens(ctx);
    // Stays after BuildScreens: it copies dp->Temps as it stands at that moment, so a later
    // assignment would not reach the motion.
    BuildFeedback(ctx);
}

void RegisterGameScene() { rg::Scene::RegisterBuilder(Const::Game, BuildGameScene); }
