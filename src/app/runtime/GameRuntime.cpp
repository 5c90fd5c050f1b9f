/*
 * Builds one running game and drives it frame by frame, for play or for a replay. Create runs
 * Init, which settles settings, stored values, devices, services, recorder and verified board
 * before the first scene is built, since the build uses the music clips, the recorder and the
 * board. A frame passes through the recorder, then the engine, and its outcome goes back to the
 * recorder and the board. The frame and query methods work on this runtime's own context, because
 * another one may be current when they are called.
 */
#include "app/runtime/GameRuntime.h"

#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>

#include "ads/Anuncis.h"
#include "app/devices/DeviceBackends.h"
#include "app/runtime/DataFiles.h"
#include "app/runtime/MusicTracks.h"
#include "app/runtime/OfferedSettings.h"
#include "app/runtime/StateFiles.h"
#include "game/Const.h"
#include "game/ControladorJoc.h"
#include "game/Partida.h"
#include "game/Tags.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"
#include "platform/app/Locale.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundEffects.h"
#include "platform/device/Share.h"
#include "platform/device/Vibrator.h"
#include "platform/http/Http.h"
#include "platform/input/FrameInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/FontFaces.h"
#include "replay/ReplayFile.h"
#include "scene/GameSceneAssets.h"
#include "scene/SceneContext.h"
#include "scores/VerifiedBoard.h"
#include "scores/vantelLeaderBoard.h"
#include "texts/Literals.h"

// The new context becomes current at once, because Init works through static calls such as
// rg::Application::Get.
GameRuntime::GameRuntime()
    : context_(std::make_unique<rg::EngineContext>()), current_(std::make_unique<rg::CurrentContext>(*context_)) {}

// Torn down with its own context current, whichever context is current when it goes.
GameRuntime::~GameRuntime() {
    const rg::CurrentContext own(*context_);
    // The recorder finishes while the engine, the devices and the stored values still exist.
    if (recorder_) recorder_->Finish();
    recorder_.reset();
    // The engine goes before the fonts, devices, web service and stored values, because it and the
    // services hold bare pointers to them.
    engine_.reset();
    verified_.reset();
    devices_.reset();
    fonts_.reset();
    http_.reset();
    prefs_.reset();
}

// A runtime whose Init fails halfway is destroyed here, so the destructor must cope with members
// that were never made, as its check of the recorder does.
std::unique_ptr<GameRuntime> GameRuntime::Create(const AppOptions& options, std::string& error,
                                                 const rg::replay::Header* replayStart) {
    std::unique_ptr<GameRuntime> runtime(new GameRuntime());
    if (!runtime->Init(options, error, replayStart)) return nullptr;
    return runtime;
}

namespace {

// Copies the settings to the places where the board, the ads, the texts and the scene look them
// up. Init calls it after a replay's own settings have been laid over the machine's, so that those
// are the ones copied.
void ApplySettings(const Settings& s) {
    vantelLeaderBoard::Config& lb = vantelLeaderBoard::Configuration();
    lb.plainBaseUrl = s.leaderboard.baseUrl;
    lb.secureBaseUrl = s.leaderboard.secureBaseUrl;
    lb.useSecure = s.leaderboard.useSecure;
    lb.publicCode = s.leaderboard.publicCode;
    lb.privateCode = s.leaderboard.privateCode;

    Anuncis::Ids& ids = Anuncis::Identificadors();
    ids.IDAPP = s.ads.appId;
    ids.IDBANNER = s.ads.bannerId;
    ids.IDREWARDED = s.ads.rewardedId;
    ids.IDBANNER_PROVA = s.ads.bannerTestId;
    ids.IDREWARDED_PROVA = s.ads.rewardedTestId;

    Literals::CreditsSettings() = {s.credits.email, s.credits.musicLink};
    GameSceneAssets::PickupSymbols() = s.accessibility.pickupSymbols;
}

// A memory-only store holding what a replay's game found stored at its start.
std::unique_ptr<rg::PrefsStore> PrefsOfReplay(const std::string& json) {
    auto prefs = std::make_unique<rg::PrefsStore>();
    // Parsing is told not to throw: broken text gives a value that is not an object, and the store
    // is returned empty.
    const nlohmann::json values = nlohmann::json::parse(json, nullptr, false);
    if (!values.is_object()) return prefs;
    for (const auto& [key, value] : values.items()) {
        // Only whole numbers and strings are taken over; a value such as 1.5 or true leaves no
        // entry.
        if (value.is_number_integer()) prefs->SetInt(key, value.get<int>());
        if (value.is_string()) prefs->SetString(key, value.get<std::string>());
    }
    return prefs;
}

// Where the last game is kept: --replay-out, else in the state folder for the windowed game; a
// headless run keeps it only when asked.
std::filesystem::path ReplayFileFor(const AppOptions& options) {
    if (!options.replayOutFile.empty()) return options.replayOutFile;
    // A run that plays a replay gets an empty path as well, even in a window; the \"(watched)\"
    // name set by PlaybackOptions is enough to count as one.
    if (options.headless || !options.replayFile.empty()) return {};
    return StateFiles::LastGame();
}

uint64_t UnchosenSeed() {
    std::random_device device;
    // One draw gives 32 bits, so two are joined to fill the 64 bits of the seed.
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

bool StartsGame() { return Partida::TipusQueHaDeSer() == Partida::Tipus::Joc; }

bool GameIsOver() {
    const ControladorJoc* cj = ControladorJoc::OfScene();
    // A scene without a controller counts as not over.
    return cj && cj->estat == ControladorJoc::Estat::JocAcabat;
}

// The verified board's address: the one configured, else the one beside the peer board's in use.
std::string VerifiedUrl(const Settings::Leaderboard& lb) {
    if (!lb.verifiedUrl.empty()) return lb.verifiedUrl;
    // The address is derived from the secure or the plain base address, whichever the peer board
    // is set to use.
    return VerifiedBoard::DerivedUrl(lb.useSecure ? lb.secureBaseUrl : lb.baseUrl);
}

// Every scene build hands these clip ids to its music component.
void LoadMusic(rg::MusicPlayer& player) {
    std::vector<int>& clips = GameSceneAssets::MusicClips();
    // The list is emptied first, so loading again does not add the tracks twice; a track that
    // cannot be loaded gives a negative id and is left out.
    clips.clear();
    for (const std::filesystem::path& track : MusicTracks())
        if (const int id = player.LoadClip(track); id >= 0) clips.push_back(id);
}

}  // namespace

bool GameRuntime::Init(const AppOptions& options, std::string& error, const rg::replay::Header* replayStart) {
    if (options.mode != "menu" && options.mode != "joc") {
        error = "--mode must be menu or joc";
        return false;
    }
    const std::filesystem::path settingsPath =
        options.settingsFile.empty() ? Settings::DefaultPath() : std::filesystem::path(options.settingsFile);
    // A missing default file is no error and leaves the built-in settings, but a file named in the
    // options is always loaded, and a failure there ends Init.
    if (std::filesystem::exists(settingsPath) || !options.settingsFile.empty()) {
        auto loaded = Settings::Load(settingsPath, error);
        if (!loaded) return false;
        settings_ = *loaded;
    }
    // The replay's settings go over the machine's before ApplySettings hands them on. Failing to
    // read them only warns, so playback still goes ahead.
    if (replayStart && !replayStart->settings.empty() && !ApplyOfferedSettings(replayStart->settings, settings_))
        rg::Log::Warning("The replay's settings cannot be read; the game is played with this machine's");
    ApplySettings(settings_);
    const std::string& serviceError = options.localServiceError;
    // Any other value, the empty one included, clears the notice.
    Literals::AvisMenuSettings().clau = serviceError == "busy"     ? "AvisServeiLocalOcupat"
                                        : serviceError == "failed" ? "AvisServeiLocalFallat"
                                                                   : "";

    // A replay starts from the stored values in its header, so neither the player's own file nor
    // options.prefsFile is opened for it.
    if (replayStart) prefs_ = PrefsOfReplay(replayStart->prefs);
    else
        prefs_ = std::make_unique<rg::PrefsStore>(options.prefsFile.empty() ? rg::PrefsStore::DefaultPath()
                                                                            : std::filesystem::path(options.prefsFile));
    http_ = rg::MakeSystemHttp({settings_.leaderboard.caFile, 0});
    devices_ = options.headless ? MakeHeadlessDevices(options.headlessVibrator)
                                : MakeSystemDevices(options.deferAudioDevice, error);
    if (!devices_) return false;
    LoadMusic(*devices_->music);
    devices_->effects->LoadFolder(rg::SoundEffects::FolderCandidates(ExecutableDir()));

    // The services take bare pointers; this runtime keeps ownership, so the members must stay
    // alive as long as the engine can reach them.
    rg::Services& services = rg::Application::Get();
    services.prefs = prefs_.get();
    services.http = http_.get();
    services.vibrator = devices_->vibrator.get();
    services.share = devices_->share.get();
    services.music = devices_->music.get();
    services.effects = devices_->effects.get();
    services.ads = &rg::AdsSdk::Instance();

    rg::Application::SetCanQuit(options.canQuit);
    rg::Application::SetQuitLeavesPage(options.quitLeavesPage);
    rg::Application::SetCanWatchLastGame(options.canWatchLastGame);
    rg::Application::SetSystemLanguage(options.lang.empty() ? rg::DetectSystemLanguage() : options.lang);
    rg::Random::Seed(options.seed.value_or(UnchosenSeed()));
    rg::AdsSdk::Instance().SetVideoSeconds(settings_.ads.videoSeconds);
    // A replay starts as a game whatever options.mode says: with \"menu\" and a header given, the
    // type is still Joc.
    Partida::ResetTo(options.mode == "joc" || replayStart ? Partida::Tipus::Joc : Partida::Tipus::Menu);
    recorder_ = std::make_unique<GameRecorder>(ReplayFileFor(options));
    recorder_->SetOfferedSettings(OfferedSettings(settings_));
    // The clock, frame number, time scale and seed must be in place before the first scene is
    // built, as the recorded game had them at its own scene load.
    if (replayStart) {
        rg::Time::Restore(replayStart->clock, replayStart->frame);
        rg::Time::SetTimeScale(replayStart->timeScale);
        recorder_->UseSeedForNextGame(replayStart->seed);
    }

    // Comes after the recorder, whose pointer the board's callback captures, and before the scene
    // callback below, which asks the board for a seed.
    MakeVerifiedBoard(options, replayStart != nullptr);
    // The day's game is never asked for during a replay, which has its own seed.
    if (options.daily && !replayStart) {
        if (verified_) verified_->PlayDaily();
        else rg::Log::Warning("The day's game needs the verified board, and this game has no address for it");
    }

    // The scene has to be registered before LoadFirstScene asks for it by name.
    RegisterGameScene();
    // The same font files as the window's atlas: the headless run lays out its labels alike.
    fonts_ = rg::FontFaces::Create(rg::FontFaces::DefaultRegularFile(), rg::FontFaces::DefaultBoldFile(), error);
    if (!fonts_) return false;
    engine_ = std::make_unique<rg::Engine>(*context_, rg::MakeBulletPhysics(), fonts_.get());
    // Called before a scene is built, for later scenes as well as the first. The board is asked
    // first, because a seed it gives must reach the recorder before the recorder's own
    // OnSceneBuild starts the game; without one, the recorder keeps the seed it would have used.
    engine_->GetScene().SetBeforeBuild([this](const std::string&) {
        const bool startsGame = StartsGame();
        if (verified_)
            if (const std::optional<uint64_t> seed = verified_->OnSceneBuild(startsGame))
                recorder_->UseSeedForNextGame(*seed);
        recorder_->OnSceneBuild(engine_->GetScene(), startsGame);
    });
    if (!engine_->LoadFirstScene(Const::Game)) {
        error = "the scene could not be built";
        return false;
    }
    return true;
}

void GameRuntime::MakeVerifiedBoard(const AppOptions& options, bool playingReplay) {
    const std::string url = VerifiedUrl(settings_.leaderboard);
    // The board stays null when the options turn it off, a replay is being played or no address is
    // known, so its users test the pointer first.
    if (!options.verifiedBoard || playingReplay || url.empty()) return;
    GameRecorder* recorder = recorder_.get();
    // Gives the board the game recorded so far, encoded as a replay file's bytes in a string, or
    // nothing while no game is being recorded.
    auto replaySoFar = [recorder]() -> std::optional<std::string> {
        if (!recorder->Recording()) return std::nullopt;
        const std::vector<uint8_t> bytes = rg::replay::Encode(recorder->Current());
        return std::string(bytes.begin(), bytes.end());
    };
    verified_ = std::make_unique<VerifiedBoard>(url, replaySoFar, !options.headless);
    VerifiedBoard::SetActive(verified_.get());
    // An unstarted ticket outlives the run beside the prefs (a headless run only with prefs of its own).
    if (prefs_ && !prefs_->File().empty() && (!options.headless || !options.prefsFile.empty()))
        verified_->KeepTicketIn(prefs_->File().parent_path() / "verified-ticket.json");
}

// The one place input enters a frame: what the window or the driver fed since the last frame.
void GameRuntime::Frame(float unscaledSeconds) {
    // The context is made current before the pending input is taken, so that the input belongs to
    // this runtime and not to another.
    const rg::CurrentContext own(*context_);
    Frame(unscaledSeconds, rg::Input::TakePending());
}

void GameRuntime::Frame(float unscaledSeconds, const rg::FrameInput& input) {
    const rg::CurrentContext own(*context_);
    devices_->effects->BeginFrame();
    // The input is recorded before the engine runs, so the frame is kept as it was given, whatever
    // the game does with it.
    recorder_->RecordFrame(unscaledSeconds, input);
    engine_->Frame(unscaledSeconds, input);
    // Read once after the engine's step, so the recorder and the board are told the same outcome
    // for this frame.
    const bool gameOver = GameIsOver();
    recorder_->AfterFrame(gameOver);
    if (verified_) verified_->AfterFrame(unscaledSeconds, gameOver);
}

// The flag is read straight from the owned context, so no context needs to be made current.
bool GameRuntime::QuitRequested() const { return context_->application.quit; }

bool GameRuntime::GameOver() const {
    const rg::CurrentContext own(*context_);
    return GameIsOver();
}

int GameRuntime::GameMilliseconds() const {
    const rg::CurrentContext own(*context_);
    const ControladorJoc* cj = ControladorJoc::OfScene();
    // Without a controller the time is 0, the same as at a game's start, so callers cannot tell
    // the two apart by this value.
    return cj ? Utils::DateTimeToInt(cj->TempsJoc()) : 0;
}

std::string GameRuntime::Text(const std::string& key) const {
    const rg::CurrentContext own(*context_);
    const ControladorJoc* cj = ControladorJoc::OfScene();
    // The text is empty when the scene has no controller or the controller has no texts yet, so
    // ask once the scene has started.
    return cj && cj->li ? cj->li->GetLiteral(key) : std::string();
}
