// The sound effects: the files the build synthesises, the effect every game event starts (read
// from the dump's music.effects, frame by frame), the mute that silences them with the music,
// and the pitch choice that leaves the game's random streams alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "RestartFixture.h"
#include "app/runtime/DataFiles.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundEffects.h"
#include "scores/Records.h"
#include "screen/EventFeed.h"

namespace {

namespace fs = std::filesystem;

// Follows an effect from the event that causes it to the file that is played. EffectName ties a
// GameEvent kind to a name, the name selects an .ogg file in the sounds folder, and a player
// starts it and lists it in Started, which the game's dump shows as music.effects. The first tests
// examine the files and the players alone; the later ones run scripts in the game and gather that
// list. The walk over the kinds below assumes that ButtonPressed is the last one, and a kind with
// an empty name counts as silent.
std::vector<GameEvent::Kind> SoundedKinds() {
    std::vector<GameEvent::Kind> kinds;
    for (int k = 0; k <= static_cast<int>(GameEvent::Kind::ButtonPressed); ++k)
        if (*EffectName(static_cast<GameEvent::Kind>(k))) kinds.push_back(static_cast<GameEvent::Kind>(k));
    return kinds;
}

// Takes the first candidate that is a folder. With none it returns an empty path, which the file
// test checks for before it goes on.
fs::path SoundsFolder() {
    for (const fs::path& folder : rg::SoundEffects::FolderCandidates(ExecutableDir()))
        if (fs::is_directory(folder)) return folder;
    return {};
}

// A file that can't be opened gives an empty string, which OggVorbisSeconds then rejects for
// lacking the "OggS" mark.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint64_t LittleEndian(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    // Starts at the highest byte and shifts down to the lowest: 44 AC 00 00 gives 0xAC44, or
    // 44100. The cast keeps bytes above 0x7F from being sign-extended. The caller must make sure
    // that all the bytes exist.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

// Seconds of an Ogg Vorbis file: the last page's granule position over the identification
// header's sample rate; nothing when the file is no Ogg Vorbis.
std::optional<double> OggVorbisSeconds(const std::string& data) {
    if (data.compare(0, 4, "OggS") != 0) return std::nullopt;
    const size_t id = data.find("\x01vorbis");
    const size_t last = data.rfind("OggS");
    // The rate ends 16 bytes after the start of the identification header and the granule position
    // 14 bytes after the start of the page, so both reads below stay inside the data.
    if (id == std::string::npos || id + 16 > data.size() || last + 14 > data.size()) return std::nullopt;
    // The rate follows 7 bytes of packet type and "vorbis", 4 of version and 1 of channels: offset
    // 12.
    const uint64_t rate = LittleEndian(data, id + 12, 4);
    // The granule position follows "OggS", a version byte and a flags byte: offset 6. It counts
    // samples, so 4410 at a rate of 44100 is 0.1 seconds.
    const uint64_t granule = LittleEndian(data, last + 6, 8);
    if (rate == 0) return std::nullopt;
    return static_cast<double>(granule) / static_cast<double>(rate);
}

TEST(SoundEffectFiles, EverySoundedEventHasItsOwnShortOggFile) {
    const fs::path folder = SoundsFolder();
    ASSERT_FALSE(folder.empty()) << "the build makes share/rollguard/sounds";
    std::set<std::string> contents;
    for (const GameEvent::Kind kind : SoundedKinds()) {
        const std::string name = EffectName(kind);
        SCOPED_TRACE(name);
        const std::string data = ReadFile(folder / (name + ".ogg"));
        const std::optional<double> seconds = OggVorbisSeconds(data);
        ASSERT_TRUE(seconds) << "an Ogg Vorbis file";
        EXPECT_GT(*seconds, 0.02);
        EXPECT_LT(*seconds, 0.3);
        // The set holds whole file contents, so two events with byte-identical files fail here
        // even though their names differ.
        EXPECT_TRUE(contents.insert(data).second) << "a sound of its own";
    }
    EXPECT_EQ(contents.size(), 12u);
}

// The pitch of each start comes from the player's own generator.
TEST(SoundEffectPitch, StartsDrawNothingFromTheGamesRandomStreams) {
    rg::HeadlessSoundEffects effects;
    ASSERT_GT(effects.LoadFolder({SoundsFolder()}), 0);
    // Seeds the generator the same way, starts the given number of effects and then draws. If Play
    // took even one number from these streams, the values after 50 starts would differ from those
    // after none.
    auto draws = [&](int plays) {
        rg::Random::Seed(7);
        for (int i = 0; i < plays; ++i) effects.Play("ball-cube");
        return std::vector<int>{rg::Random::Range(0, 1000), rg::Random::Range(0, 1000), rg::Random::SideRange(0, 1000)};
    };
    const std::vector<int> untouched = draws(0);
    EXPECT_EQ(draws(50), untouched);
    // Without this the comparison could pass just because nothing was started.
    EXPECT_EQ(effects.Started().size(), 50u);
}

TEST(SoundEffectPlayer, MutedStartsNothingAndUnknownNamesAreWarnedOnce) {
    rg::HeadlessSoundEffects effects;
    ASSERT_GT(effects.LoadFolder({SoundsFolder()}), 0);
    LogCapture log;
    effects.SetMute(true);
    effects.Play("pickup");
    EXPECT_TRUE(effects.Started().empty());
    effects.SetMute(false);
    effects.Play("no-such-effect");
    effects.Play("no-such-effect");
    effects.Play("pickup");
    EXPECT_EQ(effects.Started(), std::vector<std::string>{"pickup"});
    // One message for two calls with the unknown name, and none for the muted call before them.
    EXPECT_EQ(log.messages.size(), 1u);
    // The list covers one frame; beginning the next one empties it.
    effects.BeginFrame();
    EXPECT_TRUE(effects.Started().empty());
}

// The SDL_mixer backend decodes every file and makes its pitches on a (dummy-driver) device.
TEST(SdlSoundEffectsTest, EveryEffectDecodesAndPlaysAtEachPitch) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // a driver already chosen stays
    if (!rg::InitAudioDevice()) GTEST_SKIP() << "no audio device or soundfont here";
    {
        // The inner block destroys the player before the device is closed below.
        LogCapture log;
        rg::SdlSoundEffects effects;
        ASSERT_EQ(effects.LoadFolder({SoundsFolder()}), 12);
        for (int round = 0; round < 6; ++round)
            for (const GameEvent::Kind kind : SoundedKinds()) effects.Play(EffectName(kind));
        // 6 rounds of 12 effects. Repeating them gives the pitch choice several chances per
        // effect.
        EXPECT_EQ(effects.Started().size(), 72u);
        EXPECT_TRUE(log.messages.empty()) << log.messages.front();
    }
    rg::QuitAudioDevice();  // frees the decoded effects (the sanitizer sees a leak or a double free)
}

// --- In the game -----------------------------------------------------------------------------

class SoundEffectsInGame : public RestartFixture {
protected:
    // Runs the script frame by frame (each `frames N` one at a time) and gathers music.effects.
    std::vector<std::string> EffectsOf(const std::string& script) {
        std::vector<std::string> all;
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);) {
            int n = 0;
            // A "frames N" line is split into single frames because music.effects holds one
            // frame's starts: running 90 at once would show just the last frame's.
            if (std::sscanf(line.c_str(), "frames %d", &n) == 1) {
                for (int i = 0; i < n; ++i) {
                    Frames(1);
                    Gather(all);
                }
                continue;
            }
            Run(line);
            Gather(all);  // a command that runs frames itself (tap-cell, click) ends with one
        }
        return all;
    }
    void Gather(std::vector<std::string>& all) {
        // Kept in a named variable because the loop walks a part of it; iterating over a part of a
        // temporary would leave the loop with a dangling reference.
        const nlohmann::json state = State();
        for (const auto& name : state["music"]["effects"]) all.push_back(name);
    }
    static bool Has(const std::vector<std::string>& v, const std::string& name) {
        return std::find(v.begin(), v.end(), name) != v.end();
    }
    // `first` started, and `then` after it.
    static bool InOrder(const std::vector<std::string>& v, const std::string& first, const std::string& then) {
        // Looking from the earliest `first` is enough: a `then` that follows a later one also
        // follows this one. The test against end() comes first because a + 1 is valid only for a
        // found element.
        const auto a = std::find(v.begin(), v.end(), first);
        return a != v.end() && std::find(a + 1, v.end(), then) != v.end();
    }
};

TEST_F(SoundEffectsInGame, EachEventOfPlayStartsItsEffect) {
    struct Case {
        const char* what;
        const char* script;
        const char* first;
        const char* then;  // "" for none
    };
    // At the start the walls are up, and the pickups wait at (-2.5, 2.5) and (2.5, -2.5).
    const Case cases[] = {
        {"a cube placed", "tap-cell 2 2", "cube-placed", ""},
        {"a ball on a cube breaks it", "tap-cell 5 5\nball -2.5 0.5 3 0\nframes 90", "ball-cube", "cube-broken"},
        {"a ball on a wall", "ball 3 0.5 3 0\nframes 60", "ball-wall", ""},
        {"a pickup starts its bonus", "pickup Alentir -1 0.5\nball -1 0.5 3 0\nframes 10", "pickup", "bonus-start"},
        {"a lost ball ends the game", "ball 7 0.5 1 0\nframes 5", "ball-lost", "game-over"},
        {"the walls bonus ends", "frames 1260", "bonus-end", ""},
        {"a button", "back\nframes 1\nclick BtnContinuar", "button", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start("joc");
        Frames(1);
        const std::vector<std::string> effects = EffectsOf(c.script);
        // A row with an empty `then` needs its effect somewhere in the list. Other effects may be
        // present in both kinds of row.
        if (*c.then) EXPECT_TRUE(InOrder(effects, c.first, c.then)) << testing::PrintToString(effects);
        else EXPECT_TRUE(Has(effects, c.first)) << testing::PrintToString(effects);
    }
}

TEST_F(SoundEffectsInGame, APressWithNoCubeLeftIsRefused) {
    Start("joc");
    Frames(1);
    std::string taps;
    // Ten taps on columns 0 to 9 of row 3 use up the cubes: each must place one, and none may be
    // refused yet.
    for (int c = 0; c < 10; ++c) taps += "tap-cell " + std::to_string(c) + " 3\n";
    const std::vector<std::string> spent = EffectsOf(taps);
    EXPECT_EQ(std::count(spent.begin(), spent.end(), "cube-placed"), 10);
    EXPECT_FALSE(Has(spent, "cube-refused"));
    // The whole list is compared, so the eleventh tap must sound the refusal and nothing else.
    EXPECT_EQ(EffectsOf("tap-cell 4 6"), std::vector<std::string>{"cube-refused"});
}

TEST_F(SoundEffectsInGame, PassingARecordOfTheListSoundsTheRecord) {
    Start("joc");
    Frames(1);
    Records& rec = *cj().rec;
    rec.sincronitzatAmbVantel = true;
    rec.OmpleRecordsAmbVantel({{"Ann", 5000, 5, "", "2027-01-01"}, {"Bo", 3000, 3, "", "2027-01-01"}});
    EXPECT_FALSE(Has(EffectsOf("frames 2"), "new-record"));
    // 4000 lies between the two entries, 3000 and 5000, so passing a lower record is enough and
    // the top one need not be beaten. The two frames before it show that filling the list makes no
    // sound by itself.
    cj().SetTempsJocForTests(Utils::IntToDateTime(4000));
    EXPECT_TRUE(Has(EffectsOf("frames 1"), "new-record"));
}

TEST_F(SoundEffectsInGame, MutedThereIsNoSoundAtAll) {
    // The first key keeps the first-run instructions from opening; the second starts the game
    // muted.
    Start("joc", R"({"NoEsLaPrimeraPartida":1,"Mute":1})");
    Frames(1);
    // The same tap and lost ball sound in the unmuted test above, so silence here is due to the
    // mute.
    EXPECT_TRUE(EffectsOf("tap-cell 2 2\nball 7 0.5 1 0\nframes 5").empty());
    EXPECT_TRUE(State()["music"]["mute"]);
}

TEST_F(SoundEffectsInGame, BehindTheMainMenuOnlyButtonsSound) {
    Start("menu");
    // Gathered over 300 single frames, so one sound in a single frame would be enough to fail.
    EXPECT_TRUE(EffectsOf("frames 300").empty()) << "the demonstration board is silent";
    EXPECT_EQ(EffectsOf("click BtnJugar"), std::vector<std::string>{"button"});
}

}  // namespace
