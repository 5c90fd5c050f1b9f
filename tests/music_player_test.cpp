#include "platform/audio/MusicPlayer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LogCapture.h"
#include "WaitUntil.h"
#include "platform/Facades.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before setenv, which may invalidate the pointer getenv returned. An empty
        // optional means the variable was unset, which the destructor must tell apart from set but
        // empty.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// n is the number in the file name and starts at 1, while clip indices start at 0: loaded first,
// Track(1) becomes clip 0.
fs::path Track(int n) {
    return fs::path(ROLLGUARD_SOURCE_DIR) / "assets" / "music" / ("track" + std::to_string(n) + ".mid");
}

fs::path TempFile(const std::string& name, const std::string& content) {
    // The process id keeps test processes running at the same time from overwriting each other's
    // files. Within one process the same name gives the same path, and the caller removes the
    // file.
    const fs::path path = fs::temp_directory_path() / ("rg-music-" + std::to_string(::getpid()) + "-" + name);
    // The temporary stream is destroyed at the end of this statement, so the content is flushed
    // and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Behaviour both backends share, run against each.
template <class Player>
class MusicPlayerStateTest : public ::testing::Test {};
using Backends = ::testing::Types<rg::HeadlessMusicPlayer, rg::SdlMusicPlayer>;
TYPED_TEST_SUITE(MusicPlayerStateTest, Backends);

TYPED_TEST(MusicPlayerStateTest, ClipsPlaybackMuteAndVolumeKeepTheirState) {
    // Without InitAudioDevice the SDL backend is silent but must behave the same.
    TypeParam player;
    LogCapture log;
    EXPECT_EQ(player.LoadClip(Track(1)), 0);
    EXPECT_EQ(player.LoadClip(Track(2)), 1);
    // Loading a track again returns its existing index, so five calls, two of them failing, leave
    // a clip count of 2.
    EXPECT_EQ(player.LoadClip(Track(1)), 0);
    EXPECT_EQ(player.LoadClip(fs::path(ROLLGUARD_SOURCE_DIR) / "assets" / "music" / "missing.mid"), -1);
    EXPECT_EQ(player.LoadClip(fs::path(ROLLGUARD_SOURCE_DIR) / "assets"), -1);
    EXPECT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(player.ClipCount(), 2);

    player.Play();  // no clip yet
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.CurrentClip(), -1);

    // With two clips the valid indices are 0 and 1, so 2 is the first one past the end. A bad
    // index leaves the current choice alone.
    for (int bad : {-1, 2, 100}) player.SetClip(bad);
    EXPECT_EQ(player.CurrentClip(), -1);
    player.SetClip(1);
    EXPECT_FALSE(player.Playing());  // choosing a clip does not start it
    player.Play();
    EXPECT_TRUE(player.Playing());
    player.SetClip(0);
    EXPECT_TRUE(player.Playing());  // nor stop it
    player.Stop();
    EXPECT_FALSE(player.Playing());
    player.Play();
    player.Play();
    // One entry per Play that had a clip, holding the clip's index: 1 from the first, then 0
    // twice, as playing again without Stop counts too. The early Play without a clip and the
    // SetClip calls add nothing.
    EXPECT_EQ(player.Plays(), (std::vector<int>{1, 0, 0}));

    // Volumes are clamped to 0..1, infinity included. The last row puts 0.5 back, which the NaN
    // check and the dump below rely on.
    const struct {
        float in;
        float out;
    } volumes[] = {
        {0.5f, 0.5f}, {0.25f, 0.25f}, {-0.5f, 0.0f}, {1.7f, 1.0f}, {std::numeric_limits<float>::infinity(), 1.0f},
        {0.5f, 0.5f}};
    for (const auto& v : volumes) {
        player.SetVolume(v.in);
        EXPECT_FLOAT_EQ(player.Volume(), v.out) << v.in;
    }
    log.messages.clear();
    // NaN cannot be clamped, so the old volume stays and one message is logged.
    player.SetVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(player.Volume(), 0.5f);
    EXPECT_EQ(log.messages.size(), 1u);

    player.SetMute(true);
    EXPECT_TRUE(player.Mute());
    EXPECT_TRUE(player.Playing());  // muted music goes on
    // The dump gives file names where Plays gives indices: 1, 0, 0 becomes track2, track1, track1.
    EXPECT_EQ(player.Dump(), nlohmann::json::parse(R"({"track": "track1.mid", "playing": true, "mute": true,
        "volume": 0.5, "plays": ["track2.mid", "track1.mid", "track1.mid"]})"));
}

// The SDL_mixer backend on a real (dummy-driver) device.
class SdlMusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A driver already chosen in the environment wins. The override lives in a member, so it
        // is undone only after TearDown has closed the device.
        if (!std::getenv("SDL_AUDIODRIVER")) env_.emplace("SDL_AUDIODRIVER", "dummy");
        if (!rg::InitAudioDevice()) GTEST_SKIP() << "no audio device or soundfont here (try SDL_AUDIODRIVER=dummy)";
    }
    // Runs even when SetUp skipped or the test closed the device itself, so QuitAudioDevice has to
    // accept being called with nothing open.
    void TearDown() override { rg::QuitAudioDevice(); }

    std::optional<ScopedEnv> env_;
};

// Loading a track only checks it; it is decoded when first played, once per process.
TEST_F(SdlMusicPlayerTest, TracksAreDecodedWhenFirstPlayedOncePerProcess) {
    EXPECT_TRUE(rg::AudioDeviceOpen());
    {
        rg::SdlMusicPlayer first;
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(first.LoadClip(Track(n)), n - 1) << Track(n);
        EXPECT_EQ(rg::SdlMusicPlayer::DecodedTrackCount(), 0);
        // Clip 2 is track 3, and clip 0 below is track 1; these are the two tracks decoded by the
        // end of the block.
        first.SetClip(2);
        first.Play();
        EXPECT_EQ(rg::SdlMusicPlayer::DecodedTrackCount(), 1);
        first.Play();
        EXPECT_EQ(rg::SdlMusicPlayer::DecodedTrackCount(), 1);
        first.SetClip(0);
        first.Play();
        EXPECT_EQ(rg::SdlMusicPlayer::DecodedTrackCount(), 2);
    }
    rg::SdlMusicPlayer second;  // as after a scene reload
    // Loading in reverse gives track 3 index 1 instead of 2, so the count below stays at 2 only if
    // decoded tracks are found by file and not by clip index.
    for (int n = 4; n >= 1; --n) EXPECT_GE(second.LoadClip(Track(n)), 0);
    second.SetClip(second.LoadClip(Track(3)));
    second.Play();
    EXPECT_EQ(rg::SdlMusicPlayer::DecodedTrackCount(), 2);
    second.Stop();
    // Closing the device drops the decoded tracks while the player still exists, so its destructor
    // runs with no device open.
    rg::QuitAudioDevice();
    EXPECT_EQ(rg::SdlMusicPlayer::DecodedTrackCount(), 0);
}

// The windowed game opens the device after its first frame: music asked for before then starts
// as soon as the device opens, without another Play.
TEST_F(SdlMusicPlayerTest, MusicAskedForBeforeTheDeviceOpensStartsWhenItOpens) {
    // SetUp has already opened the device, so it is closed again to get the state before opening.
    rg::QuitAudioDevice();
    rg::SdlMusicPlayer player;
    player.SetClip(player.LoadClip(Track(2)));
    player.SetVolume(0.5f);
    player.Play();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(rg::SdlMusicPlayer::DecodedTrackCount(), 0);
    ASSERT_TRUE(rg::InitAudioDevice());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // Passing -1 reads the mixer volume without changing it.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(rg::SdlMusicPlayer::DecodedTrackCount(), 1);
    // The delayed start belongs to the earlier Play and is not recorded as a second one.
    EXPECT_EQ(player.Plays().size(), 1u);
    player.Stop();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(SdlMusicPlayerTest, MuteAndVolumeCombineIntoTheMixersMusicVolume) {
    rg::SdlMusicPlayer player;
    player.SetClip(player.LoadClip(Track(3)));
    player.SetVolume(0.5f);
    player.Play();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    const struct {
        bool mute;
        float volume;
        int mixer;
    } cases[] = {{false, 0.5f, 64},  {true, 0.5f, 0}, {false, 0.5f, 64},
                 {false, 0.25f, 32}, {true, 1.0f, 0}, {false, 1.0f, MIX_MAX_VOLUME},
                 {false, 0.0f, 0}};
    // The mixer value is 0 when muted, otherwise volume times 128: 0.25 gives 32. Mute is set
    // before volume, so the row with mute and 1.0 also shows that raising the volume does not end
    // the mute.
    for (const auto& c : cases) {
        player.SetMute(c.mute);
        player.SetVolume(c.volume);
        EXPECT_EQ(Mix_VolumeMusic(-1), c.mixer) << c.mute << " " << c.volume;
    }
    player.Stop();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(SdlMusicPlayerTest, LastPlayerToPlayOwnsTheMusic) {
    // Held by pointer so that it can be destroyed while the newer player is still playing.
    auto old = std::make_unique<rg::SdlMusicPlayer>();
    old->SetClip(old->LoadClip(Track(1)));
    old->SetVolume(1.0f);
    old->Play();
    rg::SdlMusicPlayer fresh;
    fresh.SetClip(fresh.LoadClip(Track(2)));
    fresh.SetVolume(0.25f);
    fresh.Play();
    EXPECT_FALSE(old->Playing());
    EXPECT_TRUE(fresh.Playing());
    old->SetVolume(1.0f);  // a player that lost the music no longer changes it
    old->Stop();
    old.reset();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // 0.25 of 128 is 32; had the old player's SetVolume(1.0f) got through, this would read 128.
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
}

TEST_F(SdlMusicPlayerTest, DestroyingThePlayingPlayerStopsTheMusic) {
    {
        rg::SdlMusicPlayer player;
        player.SetClip(player.LoadClip(Track(4)));
        player.Play();
        EXPECT_EQ(Mix_PlayingMusic(), 1);
    }
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// A MIDI file of a quarter of a second of silence; with no voices sounding, a single play of
// it is reported finished about two seconds later.
std::string ShortMidi() {
    // The lengths are passed explicitly because the data contains zero bytes, at which a plain C
    // string would end. They must be changed along with the bytes.
    const std::string track = std::string("\x00\xFF\x51\x03\x03\xD0\x90", 7)  // 250,000 us a quarter
                              + std::string("\x83\x60\xFF\x2F\x00", 5);       // end after 480 ticks
    std::string smf("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    smf += "MTrk";
    // Only the last of the four length bytes is filled in, so the track data must stay under 256
    // bytes; here it is 7 + 5 = 12.
    smf += std::string{'\0', '\0', '\0', static_cast<char>(track.size())};
    return smf + track;
}

// The sound the mixer has sent to the device since this was made, counted by its post-mix hook:
// the device's own clock, however busy the machine is.
class RenderedSound {
public:
    RenderedSound() {
        int channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&frequency_, &format, &channels) == 1)
            bytesPerSecond_ = frequency_ * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8;
        Mix_SetPostMix(&Count, this);
    }
    ~RenderedSound() { Mix_SetPostMix(nullptr, nullptr); }
    RenderedSound(const RenderedSound&) = delete;
    RenderedSound& operator=(const RenderedSound&) = delete;
    double Seconds() const { return bytesPerSecond_ > 0 ? static_cast<double>(bytes_) / bytesPerSecond_ : 0; }

private:
    static void Count(void* self, Uint8*, int length) { static_cast<RenderedSound*>(self)->bytes_ += length; }
    int frequency_ = 0;
    int bytesPerSecond_ = 0;
    std::atomic<long long> bytes_ = 0;
};

TEST_F(SdlMusicPlayerTest, TrackLoopsPastItsEnd) {
    const fs::path shortTrack = TempFile("short.mid", ShortMidi());
    rg::SdlMusicPlayer player;
    player.SetClip(player.LoadClip(shortTrack));
    ASSERT_EQ(player.CurrentClip(), 0);
    const RenderedSound sound;
    player.Play();
    // Past the end of a single play (about two seconds of sound) by a good margin.
    ASSERT_TRUE(testwait::WaitUntil([&] { return sound.Seconds() >= 3.5; })) << sound.Seconds() << " s of sound";
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    player.Stop();
    fs::remove(shortTrack);
}

TEST_F(SdlMusicPlayerTest, UndecodableFileIsRefusedWithAWarning) {
    // By its name, or by its head under another name.
    for (const auto& [name, content] :
         {std::pair{"junk.mid", "this is not a MIDI file"}, {"junk.ogg", "MThd cut short"}}) {
        SCOPED_TRACE(name);
        const fs::path junk = TempFile(name, content);
        LogCapture log;
        rg::SdlMusicPlayer player;
        EXPECT_EQ(player.LoadClip(junk), -1);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find(name), std::string::npos) << log.messages[0];
        fs::remove(junk);
    }
}

// Without a device or a soundfont: silent, with one warning, and the same state.
TEST(SilentMusicTest, NoDeviceOrNoSoundfontGivesOneWarningAndSilence) {
    const struct {
        const char* variable;
        const char* value;
        const char* messagePart;
    } cases[] = {
        {"SDL_AUDIODRIVER", "no-such-driver", "audio device"},
        {"SDL_SOUNDFONTS", "/no/such/soundfont.sf2", "soundfont"},  // with SDL_FORCE_SOUNDFONTS
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        {
            // Once a device has opened, the next failure is worth a warning again.
            ScopedEnv working("SDL_AUDIODRIVER", "dummy");
            if (!rg::InitAudioDevice()) GTEST_SKIP() << "no dummy audio device here";
            // Closed again so that the InitAudioDevice calls below have to open it anew under the
            // broken setting.
            rg::QuitAudioDevice();
        }
        // The soundfont case needs a working driver, or the device would fail first and give the
        // wrong message. In the driver case, broken sets this variable itself.
        std::optional<ScopedEnv> dummy;
        if (std::string(c.variable) != "SDL_AUDIODRIVER") dummy.emplace("SDL_AUDIODRIVER", "dummy");
        ScopedEnv broken(c.variable, c.value);
        // Makes SDL_mixer prefer SDL_SOUNDFONTS over soundfont paths set by the program.
        ScopedEnv forced("SDL_FORCE_SOUNDFONTS", "1");
        LogCapture log;
        EXPECT_FALSE(rg::InitAudioDevice());
        // A repeated failure adds no second warning; the count of 1 below also covers loading and
        // playing.
        EXPECT_FALSE(rg::InitAudioDevice());
        EXPECT_FALSE(rg::AudioDeviceOpen());
        rg::SdlMusicPlayer player;
        player.SetClip(player.LoadClip(Track(1)));
        player.SetVolume(0.5f);
        player.Play();
        // The player reports the state that was asked for, even though nothing can sound.
        EXPECT_TRUE(player.Playing());
        EXPECT_EQ(player.CurrentClip(), 0);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find(c.messagePart), std::string::npos) << log.messages[0];
        EXPECT_NE(log.messages[0].find("silent"), std::string::npos) << log.messages[0];
        rg::QuitAudioDevice();
    }
}

}  // namespace
