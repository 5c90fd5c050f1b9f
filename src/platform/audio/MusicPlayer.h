#pragma once
// The music player: one looping track at a time, with a mute flag and a volume from 0 to 1.
// Backends: SDL2_mixer (MIDI through FluidSynth with the system's default soundfont) and a
// headless one that only records. Tracks are decoded when first played, once per process, and
// kept across scene loads. Without an audio device or a soundfont the SDL backend keeps its state and is silent.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace rg {

// Opens the audio device for music. Returns false when music will be silent (no device, no
// soundfont); that is warned about once until a later call succeeds. Safe to call again.
bool InitAudioDevice();
// Stops the music, frees every decoded track and closes the device; call before SDL_Quit.
void QuitAudioDevice();
bool AudioDeviceOpen();

// Warns and returns false for a missing track file, or one that claims to be MIDI and is damaged.
bool CheckMusicTrackFile(const std::filesystem::path& file);

class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;

    // Returns the clip's id in this player (the same id for the same file), -1 with a warning
    // for a missing file or a damaged MIDI file.
    virtual int LoadClip(const std::filesystem::path& file) = 0;
    // An unknown id is ignored; playback is neither started nor stopped.
    virtual void SetClip(int id);
    // Plays the current clip from its start, looping; nothing without a clip.
    virtual void Play();
    virtual void Stop();
    virtual void SetMute(bool mute);
    virtual bool Mute() const { return mute_; }
    virtual void SetVolume(float volume);  // clamped to [0, 1]
    virtual float Volume() const { return volume_; }
    virtual int CurrentClip() const { return clip_; }
    virtual bool Playing() const { return playing_; }

    int ClipCount() const { return static_cast<int>(clips_.size()); }
    std::filesystem::path ClipPath(int id) const;  // empty for an unknown id
    // Clip ids passed to each Play, in order.
    const std::vector<int>& Plays() const { return plays_; }
    // {"track": file name or null, "playing", "mute", "volume", "plays": [file names]}
    nlohmann::json Dump() const;

protected:
    int AddClip(const std::filesystem::path& file);  // the id of a file already checked

    std::vector<std::filesystem::path> clips_;
    std::vector<int> plays_;
    int clip_ = -1;
    bool playing_ = false;
    bool mute_ = false;
    float volume_ = 1.0f;
};

class HeadlessMusicPlayer : public MusicPlayer {
public:
    // Checks the file as the SDL backend does, without decoding it.
    int LoadClip(const std::filesystem::path& file) override;
};

// Only one SDL player sounds at a time: the last one to Play. A player that loses the device
// that way, or is destroyed while sounding, stops.
class SdlMusicPlayer : public MusicPlayer {
public:
    SdlMusicPlayer() = default;
    ~SdlMusicPlayer() override;
    SdlMusicPlayer(const SdlMusicPlayer&) = delete;
    SdlMusicPlayer& operator=(const SdlMusicPlayer&) = delete;

    int LoadClip(const std::filesystem::path& file) override;
    void Play() override;
    void Stop() override;
    void SetMute(bool mute) override;
    void SetVolume(float volume) override;
    bool Playing() const override;

    // Starts the current clip in the mixer when this player is the one sounding and the device
    // is open (also when the device opens after Play).
    void Sound();

    // Tracks decoded so far in this process (each file once, when first played).
    static int DecodedTrackCount();

private:
    void ApplyVolume() const;
};

}  // namespace rg
