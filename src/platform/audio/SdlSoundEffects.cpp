/*
 * Plays effects on the mixer's channels, decoding each file on its first start into one chunk per
 * pitch. Sound asks OpenMixer for the device, gets the cached chunks from Decode and plays the one
 * for the pitch. The cache is shared by all players in the process and lasts until
 * FreeEffectChunks, which needs the mixer still open to free the chunks.
 */
#include "platform/audio/SoundEffects.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "platform/Facades.h"
#include "platform/audio/MixerLibrary.h"

namespace rg {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// SdlSoundEffects

namespace {

// One effect decoded, at each pitch; the samples of the resampled pitches are ours.
struct Decoded {
    std::array<Mix_Chunk*, SoundEffects::kPitches> chunks{};
    // The mixer's chunks point into these buffers without copying them, so they must stay
    // unchanged until the chunks are freed.
    std::array<std::vector<Sint16>, SoundEffects::kPitches> samples;
};

std::unordered_map<std::string, std::unique_ptr<Decoded>>& Chunks() {
    static std::unordered_map<std::string, std::unique_ptr<Decoded>> chunks;
    return chunks;
}

// The chunk's frames played `factor` times faster, by linear interpolation (16-bit samples).
std::vector<Sint16> Resampled(const Mix_Chunk& chunk, int channels, float factor) {
    const auto* in = reinterpret_cast<const Sint16*>(chunk.abuf);
    const size_t frames = chunk.alen / sizeof(Sint16) / static_cast<size_t>(channels);
    // A factor above 1 shortens the sound and raises its pitch: 100 frames at 1.04 become 96.
    const auto outFrames = static_cast<size_t>(static_cast<float>(frames) / factor);
    std::vector<Sint16> out(outFrames * static_cast<size_t>(channels));
    for (size_t f = 0; f < outFrames; ++f) {
        const float at = static_cast<float>(f) * factor;
        const auto i = static_cast<size_t>(at);
        const float t = at - static_cast<float>(i);
        // The last frame has no successor and is blended with itself: with 48 frames at 0.96,
        // output frame 49 reads at 47.04, so i and j are both 47.
        const size_t j = std::min(i + 1, frames - 1);
        for (int c = 0; c < channels; ++c) {
            const float a = in[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            const float b = in[j * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<Sint16>(std::lround(a + (b - a) * t));
        }
    }
    return out;
}

// The effect's chunks, decoding them on first use; null when the file cannot be decoded.
Decoded* Decode(const MixerLibrary& mix, const fs::path& file) {
    auto& chunks = Chunks();
    if (const auto it = chunks.find(file.string()); it != chunks.end()) return it->second.get();
    Mix_Chunk* base = mix.LoadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), 1);
    if (!base) {
        Log::Warning("Sound effect " + file.string() + " cannot be decoded: " + SDL_GetError());
        // The null entry remembers the failure, so later starts neither read the file nor warn
        // again until the cache is cleared.
        chunks.emplace(file.string(), nullptr);
        return nullptr;
    }
    auto decoded = std::make_unique<Decoded>();
    // Every pitch starts as the file's own sound, which remains wherever no resampled chunk can be
    // made.
    decoded->chunks.fill(base);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // Resampled reads the bytes as native 16-bit samples, so in any other output format all
    // pitches stay the same.
    const bool sixteenBit = mix.QuerySpec(&frequency, &format, &channels) != 0 && format == AUDIO_S16SYS;
    for (int p = 1; p < SoundEffects::kPitches && sixteenBit && base->alen > 0; ++p) {
        std::vector<Sint16>& samples = decoded->samples[static_cast<size_t>(p)];
        samples = Resampled(*base, channels, SoundEffects::kPitchFactors[static_cast<size_t>(p)]);
        Mix_Chunk* chunk = mix.QuickLoad_RAW(reinterpret_cast<Uint8*>(samples.data()),
                                             static_cast<Uint32>(samples.size() * sizeof(Sint16)));
        if (chunk) decoded->chunks[static_cast<size_t>(p)] = chunk;
    }
    // 0.32 * 128 = 40.96, rounded to 41.
    const int volume = static_cast<int>(std::lround(SoundEffects::kVolume * MIX_MAX_VOLUME));
    for (Mix_Chunk* chunk : decoded->chunks) mix.VolumeChunk(chunk, volume);
    return chunks.emplace(file.string(), std::move(decoded)).first->second.get();
}

}  // namespace

// `pitch` indexes the chunks unchecked and must be from 0 to kPitches - 1, as SoundEffects::Play
// ensures by its remainder.
void SdlSoundEffects::Sound(const fs::path& file, int pitch) {
    const MixerLibrary* mix = OpenMixer();
    if (!mix) return;
    Decoded* decoded = Decode(*mix, file);
    if (!decoded) return;
    // Every channel busy: the effect is skipped (the channels are free again within 300 ms).
    mix->PlayChannelTimed(-1, decoded->chunks[static_cast<size_t>(pitch)], 0, -1);
}

void FreeEffectChunks() {
    const MixerLibrary* mix = OpenMixer();
    auto& chunks = Chunks();
    if (mix) {
        // Channels stop first, so that none is still playing a chunk as it is freed.
        mix->HaltChannel(-1);
        for (auto& [file, decoded] : chunks) {
            if (!decoded) continue;
            // Slot 0 is always the file's own chunk, and other slots may repeat it; it is skipped
            // in the loop and freed once at the end.
            Mix_Chunk* base = decoded->chunks[0];
            for (Mix_Chunk* chunk : decoded->chunks)
                if (chunk != base) mix->FreeChunk(chunk);
            mix->FreeChunk(base);
        }
    }
    // Releases the resampled buffers, so it comes after the chunks that point into them are freed.
    chunks.clear();
}

}  // namespace rg
