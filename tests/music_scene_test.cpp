// The music component in the real scene: the first track, the changes every 240 s of game time,
// and the volume and mute that follow the controller. Also where the program finds its tracks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "RestartFixture.h"
#include "app/runtime/MusicTracks.h"
#include "platform/Facades.h"
#include "scene/GameSceneAssets.h"
#include "screen/Audio.h"

namespace {

namespace fs = std::filesystem;

// Remembers the mute flag each track was started with.
class MuteAtPlay : public rg::HeadlessMusicPlayer {
public:
    // The flag is read after the base class has started the track, so an entry holds the mute
    // state at the moment the start returned, before the caller can change it.
    void Play() override {
        HeadlessMusicPlayer::Play();
        muteAtPlay.push_back(Mute());
    }
    // One entry per start, so the length also tells how often a track was started.
    std::vector<bool> muteAtPlay;
};

class MusicScene : public RestartFixture {
protected:
    // The last n tracks started.
    std::vector<int> LastPlays(size_t n) {
        // The count is capped at the number of starts, so asking for more than there were gives
        // them all and no iterator goes before begin(). The result is a copy, which later starts
        // leave alone.
        const std::vector<int>& plays = Music().Plays();
        return {plays.end() - static_cast<std::ptrdiff_t>(std::min(n, plays.size())), plays.end()};
    }
    size_t PlayCount() { return Music().Plays().size(); }
};

TEST_F(MusicScene, ATrackStartsMutedAndThenTakesTheStoredMuteState) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        // The unmuted case leaves the Mute key out altogether, so it also covers a save that has
        // no such entry.
        Start("joc", stored ? R"({"NoEsLaPrimeraPartida":1,"Mute":1})" : R"({"NoEsLaPrimeraPartida":1})");
        // Starts run in the first frame: put a recording player in before it, with the same clips.
        MuteAtPlay player;
        for (const fs::path& track : MusicTracks()) player.LoadClip(track);
        // The player on the stack lives for one pass of the loop, so the application's own pointer
        // is kept and put back before that pass ends.
        rg::MusicPlayer* own = rg::Application::Get().music;
        rg::Application::Get().music = &player;
        Frames(1);
        // Comparing the whole vector checks two things at once: there was a single start, and it
        // was muted. The stored state is then read after the frame.
        EXPECT_EQ(player.muteAtPlay, std::vector<bool>{true});
        EXPECT_TRUE(player.Playing());
        EXPECT_EQ(player.Mute(), stored);
        EXPECT_FLOAT_EQ(player.Volume(), 0.5f);
        rg::Application::Get().music = own;
        // Both are torn down by hand because the local player would otherwise go first, at the
        // closing brace, and the next pass starts a new game anyway.
        runner.reset();
        runtime.reset();  // before the player its scene points at
    }
}

TEST_F(MusicScene, TheFourTracksAreLoadedAndTheDumpShowsThePlayer) {
    Start("joc");
    Frames(1);
    ASSERT_EQ(GameSceneAssets::MusicClips().size(), 4u);
    ASSERT_EQ(cj().au->clips, GameSceneAssets::MusicClips());
    std::set<std::string> names;
    // A set makes the check independent of the load order, and a track loaded twice would leave
    // fewer than four names.
    for (const int id : cj().au->clips) names.insert(Music().ClipPath(id).filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"track1.mid", "track2.mid", "track3.mid", "track4.mid"}));
    const nlohmann::json music = State()["music"];
    // Clip() is an index into the component's list, while the player knows its tracks by id. The
    // list turns one into the other before the path is looked up.
    EXPECT_EQ(music["track"],
              Music().ClipPath(cj().au->clips[static_cast<size_t>(cj().au->Clip())]).filename().string());
    EXPECT_EQ(music["mute"], false);
    EXPECT_EQ(music["volume"], 0.5);
    EXPECT_EQ(music["playing"], true);
}

TEST_F(MusicScene, TheTrackChangesEvery240SecondsOfGameTimeAndNeverRepeatsThePreviousOne) {
    // The menu's walls keep its ball on the board; two-second frames keep the sums exact.
    Start("menu");
    // 120 frames of 2 s make 240 s, and whole seconds add up in floating point with no rounding.
    Frames(120, 2.0f);  // the timer reaches 240 s, tested on the next frame
    ASSERT_EQ(State()["estat"], "MenuPrincipal");
    EXPECT_EQ(PlayCount(), 1u);
    Frames(1, 2.0f);
    EXPECT_EQ(PlayCount(), 2u);
    // The changes fall on frames 121 and 241, again 240 s apart: the frame spent on noticing the
    // first one does not delay the second.
    Frames(119, 2.0f);
    EXPECT_EQ(PlayCount(), 2u);
    Frames(1, 2.0f);
    EXPECT_EQ(PlayCount(), 3u);
    EXPECT_EQ(rg::CurrentScene().LoadCount(), 1) << "the same scene all along";

    // Calling the change directly needs no game time. With the three starts above this makes 63 in
    // all, enough for the four tracks to turn up.
    for (int i = 0; i < 60; ++i) cj().au->CanviaPistaMusica();
    const std::vector<int> plays = Music().Plays();
    std::set<int> seen(plays.begin(), plays.end());
    EXPECT_EQ(seen.size(), 4u) << "every track comes up";
    // Starts at 1 because each start is compared with the one before it, including the starts made
    // by the timer.
    for (size_t i = 1; i < plays.size(); ++i) EXPECT_NE(plays[i], plays[i - 1]) << "change " << i;
    EXPECT_TRUE(Music().Playing());
}

TEST_F(MusicScene, ShortTrackListsAndOutOfRangeClips) {
    Start("joc");
    Frames(1);
    Audio& au = *cj().au;
    // A copy, since the component's own list is replaced twice below and the ids are still needed.
    const std::vector<int> all = au.clips;

    // With one track the rule against repeats cannot hold, so the change has to start the same
    // track again instead of looking for another.
    au.clips = {all[2]};
    for (int i = 0; i < 3; ++i) au.CanviaPistaMusica();
    EXPECT_EQ(LastPlays(3), std::vector<int>(3, all[2])) << "a single track starts again";

    // The track playing now, all[2], is not in the new list, so either of the two may come first.
    // The checks therefore ask for alternation and not for a given order.
    au.clips = {all[0], all[3]};
    for (int i = 0; i < 4; ++i) au.CanviaPistaMusica();
    const std::vector<int> last = LastPlays(4);
    EXPECT_NE(last[0], last[1]);
    EXPECT_EQ(last[0], last[2]);
    EXPECT_EQ(last[1], last[3]) << "two tracks alternate";

    const int before = au.Clip();
    const int playing = Music().CurrentClip();
    // The list holds two tracks, so 2 is the first index past its end. A refused index must change
    // neither the component's index nor the player's track.
    for (const int bad : {-1, 2, 99}) {
        au.Clip(bad);
        EXPECT_EQ(au.Clip(), before) << bad;
        EXPECT_EQ(Music().CurrentClip(), playing) << bad;
    }
    // Index 1 of the shortened list is all[3]: the component reports the index and the player the
    // id.
    au.Clip(1);
    EXPECT_EQ(au.Clip(), 1);
    EXPECT_EQ(Music().CurrentClip(), all[3]);
}

TEST_F(MusicScene, PauseAndGameOverHalveTheVolumeAndTheTrackPlaysOn) {
    Start("joc", R"({"NoEsLaPrimeraPartida":1,"Mute":1})");
    Frames(1);
    const nlohmann::json playing = State()["music"];
    EXPECT_EQ(playing["volume"], 0.5);
    // The frame after the key lets the new state reach the music before it is read.
    Run("back\nframes 1");
    ASSERT_EQ(State()["estat"], "Pausa");
    nlohmann::json paused = State()["music"];
    EXPECT_EQ(paused["volume"], 0.25);
    EXPECT_EQ(paused["track"], playing["track"]);
    EXPECT_EQ(paused["playing"], true);
    EXPECT_EQ(paused["mute"], true) << "the stored mute is kept";
    // Resuming has to bring back the full 0.5. The later 0.25 at game over then shows a single
    // halving from there, not one left over from the pause.
    Run("back\nframes 1");
    ASSERT_EQ(State()["estat"], "Jugant");
    EXPECT_EQ(State()["music"]["volume"], 0.5);
    EXPECT_EQ(PlayCount(), 1u) << "no new start";

    LoseTheGame();
    EXPECT_EQ(State()["music"]["volume"], 0.25);
    EXPECT_EQ(State()["music"]["playing"], true);
}

// The page fetches its tracks while it plays, so two machines may hold different track lists: the
// game's own random stream must come out of a track change the same either way.
TEST_F(MusicScene, TheTracksAtHandDoNotMoveTheGamesRandomStream) {
    Start("joc");
    Frames(1);
    Audio& au = *cj().au;
    const std::vector<int> all = au.clips;
    std::vector<uint64_t> after;
    // One track leaves nothing to choose, two leave a single candidate and the full list leaves
    // several, so the three passes need different amounts of choice.
    for (const size_t tracks : {size_t{1}, size_t{2}, all.size()}) {
        au.clips.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(tracks));
        // The same seed before each pass puts the generator at the same starting point.
        rg::Random::Seed(77);
        for (int i = 0; i < 5; ++i) au.CanviaPistaMusica();
        // The next value drawn shows where the stream stands. Equal values after the five changes
        // mean that the length of the list did not shift it.
        after.push_back(rg::Random::Bits());
    }
    EXPECT_EQ(after[0], after[1]);
    EXPECT_EQ(after[0], after[2]);
}

TEST(MusicTracks, TheFirstFolderWithTracksWinsAndTheirOrderIsByName) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folders.
    const fs::path root = fs::temp_directory_path() / ("rg-music-folders-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* d : {"empty", "other", "tracks"}) fs::create_directories(root / d);
    // This folder has a file but no track, so the search has to go on to the next one.
    std::ofstream(root / "other" / "notes.txt") << "no music here";
    // Created out of order to show the sorting. The .wav file is not among the tracks expected
    // below, and the streams are temporaries, so the files are closed before the search.
    for (const char* f : {"b.mid", "a.mid", "c.wav", "e.ogg"}) std::ofstream(root / "tracks" / f) << "x";
    fs::create_directories(root / "tracks" / "d.mid");  // a folder, not a track

    // The first folder does not exist at all, and that must be passed over like an empty one.
    EXPECT_EQ(FindMusicTracks({root / "missing", root / "empty", root / "other", root / "tracks"}),
              (std::vector<fs::path>{root / "tracks" / "a.mid", root / "tracks" / "b.mid", root / "tracks" / "e.ogg"}));
    EXPECT_TRUE(FindMusicTracks({root / "missing", root / "empty"}).empty());
    EXPECT_TRUE(FindMusicTracks({}).empty());
    fs::remove_all(root);

    const std::vector<fs::path> candidates = MusicFolderCandidates("/opt/rg/bin");
    // Stops here on a short list, because front() and back() need at least one element.
    ASSERT_GE(candidates.size(), 3u);
    // Normalizing works on the text of the path alone, so the folders need not exist on the
    // machine running the test.
    EXPECT_EQ(candidates.front().lexically_normal(), fs::path("/opt/rg/assets/music"));
    EXPECT_EQ(candidates.back().lexically_normal(), fs::path("/opt/rg/share/rollguard/music"));
    EXPECT_EQ(MusicTracks().size(), 4u) << "this build finds the repository's tracks";
}

}  // namespace
