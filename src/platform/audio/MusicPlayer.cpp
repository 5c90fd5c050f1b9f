/*
 * Checks music files before they are accepted and keeps the playback state that the backends
 * share. CheckMusicTrackFile reads the first bytes, and passes a file that looks like MIDI through
 * MidiReader, which walks its chunks and events without playing them. Accepted files get an id
 * from AddClip; SetClip, Play and Dump work with those ids. Play also records a history that Dump
 * reports by file name.
 */
#include "platform/audio/MusicPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Facades.h"

namespace rg {
namespace {

bool IsReadableFile(const std::filesystem::path& file) {
    std::error_code ec;
    // With an error code the test does not throw on a file system error; it gives false.
    return std::filesystem::is_regular_file(file, ec);
}

// ---------------------------------------------------------------------------------------------
// MIDI check. The FluidSynth decoder accepts any file at load and fails only when it plays,
// over and over in the audio thread, so a MIDI file is read through here first.

class MidiReader {
public:
    // Reads `data` in place; it must outlive the reader.
    explicit MidiReader(std::string_view data) : data_(data) {}

    // Empty when the file is a well-formed Standard MIDI File that lasts more than no time.
    std::string Check() {
        if (data_.size() < 4 || data_.compare(0, 4, "MThd") != 0) return "no MIDI header";
        pos_ = 4;
        const uint32_t headerLength = U32();
        // Six bytes hold the three 16-bit fields read next. A longer header is accepted, and its
        // extra bytes are skipped by the jump to headerEnd.
        if (!ok_ || headerLength < 6 || !Fits(headerLength)) return "damaged MIDI header";
        const size_t headerEnd = pos_ + headerLength;
        const unsigned format = U16(), tracks = U16(), division = U16();
        if (!ok_ || format > 2 || tracks == 0 || division == 0) return "unsupported MIDI header";
        pos_ = headerEnd;
        unsigned found = 0;
        uint64_t longest = 0;
        while (pos_ < data_.size()) {
            // A chunk starts with a four-byte type and a four-byte length.
            if (!Fits(8)) return "truncated MIDI chunk";
            const bool isTrack = data_.compare(pos_, 4, "MTrk") == 0;
            pos_ += 4;
            const uint32_t length = U32();
            if (!Fits(length)) return "truncated MIDI chunk";
            const size_t end = pos_ + length;
            if (isTrack) {
                uint64_t ticks = 0;
                if (!Track(end, ticks)) return "damaged MIDI track " + std::to_string(found + 1);
                longest = std::max(longest, ticks);
                ++found;
            }
            // Chunks of other types are stepped over by their length, and do not count as tracks.
            pos_ = end;
        }
        // More tracks than announced are accepted, fewer are not.
        if (found < tracks) return "MIDI file has fewer tracks than its header says";
        if (longest == 0) return "MIDI file lasts no time";
        return "";
    }

private:
    // Comparing with the bytes left, instead of adding n to pos_, keeps a huge length from
    // overflowing.
    bool Fits(size_t n) const { return n <= data_.size() - pos_; }
    // Only tests, without moving pos_. ok_ is never set back to true, so after one failed read the
    // later ones return 0, and callers may check once after several reads.
    bool Take(size_t n) {
        if (!Fits(n)) ok_ = false;
        return ok_;
    }
    uint8_t Byte() {
        if (!Take(1)) return 0;
        return static_cast<uint8_t>(data_[pos_++]);
    }
    uint16_t U16() {
        // The high byte is read in its own statement because the operands of | have no fixed order
        // of evaluation.
        const uint8_t high = Byte();
        return static_cast<uint16_t>(high << 8 | Byte());
    }
    uint32_t U32() {
        const uint32_t high = U16();
        return high << 16 | U16();
    }
    // Each byte carries seven bits, and its top bit says that another follows: 0x81 0x48 gives 1 *
    // 128 + 72 = 200. A fourth byte that still asks for more is an error.
    uint32_t Vlq() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        ok_ = false;
        return 0;
    }
    bool Skip(size_t n, size_t end) {
        // The limit is the track's end, not the file's, so event data reaching into the next chunk
        // makes the track fail.
        if (n > end - pos_) return false;
        pos_ += n;
        return true;
    }

    // Adds up the delta times in ticks and succeeds only at an end-of-track event that finishes
    // exactly at `end`.
    bool Track(size_t end, uint64_t& ticks) {
        uint8_t status = 0;
        while (ok_ && pos_ < end) {
            ticks += Vlq();
            if (!ok_ || pos_ >= end) return false;
            // Only peeked at: below 0x80 it is already the first data byte of an event that reuses
            // the last status, so it must stay unread. After 90 3C 40, the bytes 00 3C 00 are a
            // delta time and a second event under status 90.
            const uint8_t b = static_cast<uint8_t>(data_[pos_]);
            if (b & 0x80) {
                ++pos_;
                status = b;
            } else if (status == 0) {
                return false;  // running status with no status yet
            }
            if (b == 0xFF) {
                const uint8_t type = Byte();
                const uint32_t length = Vlq();
                if (!ok_ || !Skip(length, end)) return false;
                if (type == 0x2F) return pos_ == end;
                // Meta and system exclusive events cancel running status, so the next event must
                // bring its own.
                status = 0;
            } else if (b == 0xF0 || b == 0xF7) {
                const uint32_t length = Vlq();
                if (!ok_ || !Skip(length, end)) return false;
                status = 0;
            } else if (status >= 0xF0) {
                return false;
            } else {
                const uint8_t kind = status & 0xF0;
                // Program change (C0) and channel pressure (D0) have one data byte, the other
                // channel messages two.
                if (!Skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2, end)) return false;
            }
        }
        return false;  // no end-of-track event
    }

    std::string_view data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool LooksLikeMidi(const std::filesystem::path& file, const std::string& head) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Either sign is enough: a .mid file without the header still goes to the full check, which
    // refuses it.
    return ext == ".mid" || ext == ".midi" || ext == ".kar" || ext == ".smf" || head.starts_with("MThd");
}

}  // namespace

bool CheckMusicTrackFile(const std::filesystem::path& file) {
    if (!IsReadableFile(file)) {
        Log::Warning("Music track " + file.string() + " not found");
        return false;
    }
    // Only MIDI is checked whole: the head tells the rest (an OGG track of megabytes) apart.
    std::ifstream in(file, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than four bytes leaves a shorter head. That sets the fail bit but not the bad
    // bit, so it is not reported as a read error.
    head.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        Log::Warning("Music track " + file.string() + " cannot be read");
        return false;
    }
    if (!LooksLikeMidi(file, head)) return true;
    // The short read would otherwise make the seek fail.
    in.clear();
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which must not become an enormous size.
    std::string data(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (!in) {
        Log::Warning("Music track " + file.string() + " cannot be read");
        return false;
    }
    if (const std::string why = MidiReader(data).Check(); !why.empty()) {
        Log::Warning("Music track " + file.string() + " refused: " + why);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// MusicPlayer: the state both backends share

int MusicPlayer::AddClip(const std::filesystem::path& file) {
    const auto it = std::find(clips_.begin(), clips_.end(), file);
    // The id is the index in clips_, so entries must keep their positions for ids already given
    // out.
    if (it != clips_.end()) return static_cast<int>(it - clips_.begin());
    clips_.push_back(file);
    return static_cast<int>(clips_.size()) - 1;
}

std::filesystem::path MusicPlayer::ClipPath(int id) const {
    return id >= 0 && id < ClipCount() ? clips_[static_cast<size_t>(id)] : std::filesystem::path();
}

void MusicPlayer::SetClip(int id) {
    if (id >= 0 && id < ClipCount()) clip_ = id;
}

void MusicPlayer::Play() {
    if (clip_ < 0) return;
    playing_ = true;
    // Each Play adds an entry, including a replay of the same clip.
    plays_.push_back(clip_);
}

void MusicPlayer::Stop() { playing_ = false; }

void MusicPlayer::SetMute(bool mute) { mute_ = mute; }

void MusicPlayer::SetVolume(float volume) {
    // clamp would let NaN through, since its comparisons with NaN are false.
    if (std::isnan(volume)) {
        Log::Warning("Music volume is not a number; kept at " + std::to_string(volume_));
        return;
    }
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

nlohmann::json MusicPlayer::Dump() const {
    nlohmann::json plays = nlohmann::json::array();
    for (const int id : plays_) plays.push_back(ClipPath(id).filename().string());
    return {
        {"track", clip_ >= 0 ? nlohmann::json(ClipPath(clip_).filename().string()) : nlohmann::json()},
        {"playing", Playing()},
        {"mute", Mute()},
        {"volume", Volume()},
        {"plays", std::move(plays)},
    };
}

// ---------------------------------------------------------------------------------------------
// HeadlessMusicPlayer

int HeadlessMusicPlayer::LoadClip(const std::filesystem::path& file) {
    // The check comes first, so a refused file never takes an id.
    return CheckMusicTrackFile(file) ? AddClip(file) : -1;
}

}  // namespace rg
