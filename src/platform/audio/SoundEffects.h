#pragma once
// Short sound effects on the mixer's channels beside the music, each started by name. An effect
// is the file <name>.ogg of the sounds folder; each start picks one of a few pitches (a few per
// cent apart) from the player's own generator, never from the game's random streams. Muted, a
// start does nothing at all. Backends: SDL2_mixer, and a headless one that only records.
#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace rg {

class SoundEffects {
public:
    static constexpr int kPitches = 3;
    // Pitch factor of each variant: the file's own, a little lower, a little higher.
    static constexpr std::array<float, kPitches> kPitchFactors{1.0f, 0.96f, 1.04f};
    // Mixed under the music: the effects' volume (0 to 1) at the music's usual 0.5.
    static constexpr float kVolume = 0.32f;

    virtual ~SoundEffects() = default;

    // The sounds folders to look in, in order, for an executable in `exeDir`.
    static std::vector<std::filesystem::path> FolderCandidates(const std::filesystem::path& exeDir);
    // Registers every <name>.ogg of the first of `folders` that has any; returns how many. None
    // found is warned about once.
    int LoadFolder(const std::vector<std::filesystem::path>& folders);
    bool Has(const std::string& name) const;

    // Starts the effect; an unknown name is ignored (warned about once).
    void Play(const std::string& name);
    void SetMute(bool mute) { mute_ = mute; }
    bool Mute() const { return mute_; }

    // The effects started since the last BeginFrame, by name, in order.
    const std::vector<std::string>& Started() const { return started_; }
    void BeginFrame() { started_.clear(); }

protected:
    virtual void Sound(const std::filesystem::path& file, int pitch) = 0;

private:
    std::vector<std::pair<std::string, std::filesystem::path>> effects_;
    std::vector<std::string> started_;
    std::vector<std::string> unknown_;
    std::minstd_rand pitches_{20270102};
    bool mute_ = false;
};

class HeadlessSoundEffects : public SoundEffects {
protected:
    void Sound(const std::filesystem::path&, int) override {}
};

// Decodes each file on its first start (once per process, kept while the device is open);
// silent without an audio device.
class SdlSoundEffects : public SoundEffects {
protected:
    void Sound(const std::filesystem::path& file, int pitch) override;
};

// Frees every decoded effect; the device calls it before it closes.
void FreeEffectChunks();

}  // namespace rg
