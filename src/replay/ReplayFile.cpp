/*
 * Turns a recorded game into a compact byte string and back. The bytes are a magic, a version, the
 * header, a frame count, the frames and a CRC-32 of all that precedes it. Frames are coded against
 * the one before: a flag byte tells what changed, and times and pointer positions are stored as
 * step differences where that loses nothing. Writer and Reader mirror each other, so a change in
 * the order or width of a field has to be made on both sides. Reader keeps its first error, and
 * Decode turns it into a message instead of a replay.
 */
#include "replay/ReplayFile.h"

#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/core/AtomicFile.h"
#include "platform/core/BitCast.h"

namespace rg::replay {
namespace {

constexpr char kMagic[4] = {'R', 'G', 'R', 'P'};
// A frame of 1/64 s is exactly 1024 steps; 1/60 s is no whole number of steps and is stored as a
// raw float.
constexpr float kDtSteps = 65536;       // frame-time steps per second
constexpr float kPointerSteps = 16;     // pointer steps per reference pixel
// 2^24: up to here a float holds every whole number, so a step count survives the way to float and
// back.
constexpr int64_t kMaxSteps = 1 << 24;  // a step count whose float is exact

// Where kDtChanged or kPointerMoved is clear, the reader repeats the value of the frame before.
// The top bit has no meaning yet and is refused on reading.
enum FrameFlag : uint8_t {
    kDtChanged = 1 << 0,
    kPointerMoved = 1 << 1,
    kHeld = 1 << 2,
    kWentDown = 1 << 3,
    kWentUp = 1 << 4,
    kBack = 1 << 5,
    kHasEvents = 1 << 6,
    kUnusedFlags = 1 << 7,
};

uint32_t Crc32(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Folds the sign into bit 0 so that small differences of either sign give small numbers and short
// varints: 0, -1, 1, -2 become 0, 1, 2, 3.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// The value as a whole number of steps when that is exact (and not -0, which would read back as 0).
std::optional<int64_t> ExactSteps(float value, float steps) {
    if (!std::isfinite(value) || (value == 0 && std::signbit(value))) return std::nullopt;
    const float scaled = value * steps;  // exact: steps is a power of two
    // A product that overflowed to infinity passes the floor comparison but fails the size limit,
    // so the cast below sees only values that fit.
    if (scaled != std::floor(scaled) || std::fabs(scaled) > static_cast<float>(kMaxSteps)) return std::nullopt;
    return static_cast<int64_t>(scaled);
}

// ---------------------------------------------------------------------------------------------
class Writer {
public:
    void Byte(uint8_t b) { out_.push_back(b); }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
    // Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes AC
    // 02.
    void Varint(uint64_t v) {
        while (v >= 0x80) {
            Byte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        Byte(static_cast<uint8_t>(v));
    }
    // Least significant byte first, whatever the byte order of the machine, so files can move
    // between platforms.
    void Fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Float(float f) { Fixed(rg::BitCast<uint32_t>(f), 4); }
    void Double(double d) { Fixed(rg::BitCast<uint64_t>(d), 8); }
    void String(const std::string& s) {
        Varint(s.size());
        Bytes(s.data(), s.size());
    }
    // A step delta from `last` (tag bit 0), or a raw float (tag 1).
    void Stepped(float value, float steps, int64_t& last) {
        // Moving the pointer from x 540 to 541 is 8640 to 8656 steps: the difference 16 gives 32
        // after ZigZag and 64 after the shift, a single byte. The raw branch leaves `last` alone,
        // and Reader::Stepped does the same; if only one side changed it, all later differences
        // would be off.
        if (const auto q = ExactSteps(value, steps)) {
            Varint(ZigZag(*q - last) << 1);
            last = *q;
        } else {
            Varint(1);
            Float(value);
        }
    }
    std::vector<uint8_t>& Out() { return out_; }

private:
    std::vector<uint8_t> out_;
};

// An event carries no length of its own: the kind byte alone tells ReadEvent what follows. So the
// fields have to be written in the order they are read, and values missing from the event are
// filled up with 0 to keep the count fixed.
void WriteEvent(Writer& w, const Event& e) {
    w.Byte(static_cast<uint8_t>(e.kind));
    switch (e.kind) {
        case Event::Kind::Typed: w.String(e.text); break;
        case Event::Kind::Backspaces:
        case Event::Kind::NavKey:
        case Event::Kind::Click: w.Varint(e.number); break;
        case Event::Kind::Wheel: w.Float(e.values.empty() ? 0.0f : e.values[0]); break;
        case Event::Kind::SetText:
            w.String(e.name);
            w.String(e.text);
            break;
        case Event::Kind::AdFinish:
        case Event::Kind::AdClose:
        case Event::Kind::FocusLost: break;
        case Event::Kind::PlaceBall:
            for (size_t i = 0; i < 4; ++i) w.Float(i < e.values.size() ? e.values[i] : 0.0f);
            break;
        case Event::Kind::PlacePickup:
            w.String(e.name);
            for (size_t i = 0; i < 2; ++i) w.Float(i < e.values.size() ? e.values[i] : 0.0f);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : in_(in) {}

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    size_t Left() const { return in_.size() - pos_; }
    // Only the first failure is kept, since later ones are mostly its consequences. Returns false
    // so that a bool function can fail and return in one statement.
    bool Fail(const std::string& what) {
        if (error_.empty()) error_ = what + " at byte " + std::to_string(pos_);
        return false;
    }

    // At the end of the input this gives 0 without moving on. As 0 is also a valid byte, callers
    // have to ask Failed() before they trust the result.
    uint8_t Byte() {
        if (Left() < 1) return Fail("the file ends early"), 0;
        return in_[pos_++];
    }
    uint64_t Fixed(int bytes) {
        if (Left() < static_cast<size_t>(bytes)) return Fail("the file ends early"), 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(in_[pos_++]) << (8 * i);
        return v;
    }
    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = Byte();
            if (Failed()) return 0;
            // The tenth byte has room for only bit 63, so a value above 1 there would overflow or
            // announce an eleventh byte.
            if (shift == 63 && b > 1) break;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        return Fail("a number is too long"), 0;
    }
    // A count read from the file, refused above `max`.
    uint64_t Count(uint64_t max, const char* what) {
        const uint64_t v = Varint();
        if (!Failed() && v > max)
            Fail(std::string(what) + " " + std::to_string(v) + " is above " + std::to_string(max));
        // Zero after a failure, so a caller that loops or allocates by the count does nothing.
        return Failed() ? 0 : v;
    }
    float Float(const char* what, float maxAbs = std::numeric_limits<float>::max()) {
        const float f = rg::BitCast<float>(static_cast<uint32_t>(Fixed(4)));
        return CheckFloat(f, what, maxAbs);
    }
    double Double(const char* what) {
        const double d = rg::BitCast<double>(Fixed(8));
        if (!Failed() && !std::isfinite(d)) Fail(std::string(what) + " is not a finite number");
        return d;
    }
    std::string String(size_t max, const char* what) {
        const uint64_t n = Count(max, what);
        if (Failed()) return {};
        // Checked before the string is built, so a false length can neither read past the input
        // nor allocate more than the input holds.
        if (Left() < n) return Fail("the file ends early"), std::string();
        std::string s(reinterpret_cast<const char*>(in_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    float Stepped(float steps, int64_t& last, const char* what, float maxAbs) {
        const uint64_t tag = Varint();
        if (Failed()) return 0;
        // Writer sets bit 0 only in the tag 1 for a raw float; other odd tags are refused.
        if (tag == 1) return Float(what, maxAbs);
        if (tag & 1) return Fail(std::string("unknown coding of ") + what), 0.0f;
        const int64_t delta = UnZigZag(tag >> 1);
        // Two positions within the limit are at most 2 * kMaxSteps apart. Refusing larger
        // differences first also keeps the addition below from overflowing.
        if (delta < -2 * kMaxSteps || delta > 2 * kMaxSteps) return Fail(std::string(what) + " out of range"), 0.0f;
        const int64_t q = last + delta;
        if (q < -kMaxSteps || q > kMaxSteps) return Fail(std::string(what) + " out of range"), 0.0f;
        last = q;
        return CheckFloat(static_cast<float>(q) / steps, what, maxAbs);
    }

private:
    float CheckFloat(float f, const char* what, float maxAbs) {
        // The check is skipped after an earlier failure, and the result is then 0, so callers
        // never get a NaN or an infinity from here.
        if (!Failed() && (!std::isfinite(f) || std::fabs(f) > maxAbs)) Fail(std::string(what) + " is out of range");
        return Failed() ? 0.0f : f;
    }

    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    std::string error_;
};

Event ReadEvent(Reader& r) {
    Event e;
    const uint8_t kind = r.Byte();
    if (r.Failed()) return e;
    // The kinds are numbered without gaps from Typed to FocusLost, so two comparisons cover them.
    // A kind added after FocusLost needs this upper bound moved, or its events are refused.
    if (kind < static_cast<uint8_t>(Event::Kind::Typed) || kind > static_cast<uint8_t>(Event::Kind::FocusLost)) {
        r.Fail("unknown event kind " + std::to_string(kind));
        return e;
    }
    e.kind = static_cast<Event::Kind>(kind);
    switch (e.kind) {
        case Event::Kind::Typed: e.text = r.String(kMaxTextBytes, "typed text length"); break;
        case Event::Kind::Click: e.number = r.Count(kMaxObjects, "clicked object"); break;
        case Event::Kind::Backspaces: e.number = r.Count(kMaxBackspaces, "backspace count"); break;
        case Event::Kind::NavKey: e.number = r.Count(kMaxNavKey, "navigation key"); break;
        case Event::Kind::Wheel: e.values = {r.Float("wheel steps", kMaxEventValue)}; break;
        case Event::Kind::SetText:
            e.name = r.String(kMaxNameBytes, "input field name length");
            e.text = r.String(kMaxTextBytes, "input text length");
            break;
        case Event::Kind::AdFinish:
        case Event::Kind::AdClose:
        case Event::Kind::FocusLost: break;
        case Event::Kind::PlaceBall:
            for (int i = 0; i < 4; ++i) e.values.push_back(r.Float("ball placement", kMaxEventValue));
            break;
        case Event::Kind::PlacePickup:
            e.name = r.String(kMaxNameBytes, "bonus name length");
            for (int i = 0; i < 2; ++i) e.values.push_back(r.Float("pickup placement", kMaxEventValue));
            break;
    }
    return e;
}

// Reads the fields in the order Encode writes them. It does not stop at a failure: the first error
// stays in the reader, and Decode drops the whole replay.
void ReadHeader(Reader& r, Header& h, uint8_t version) {
    h.build = r.String(kMaxNameBytes, "build name length");
    h.sceneMode = r.Byte();
    if (!r.Failed() && h.sceneMode > 1) r.Fail("unknown scene mode " + std::to_string(h.sceneMode));
    h.seed = r.Fixed(8);
    h.clock = r.Double("the start clock");
    if (!r.Failed() && h.clock < 0) r.Fail("the start clock is negative");
    h.frame = static_cast<int64_t>(r.Count(std::numeric_limits<int32_t>::max(), "start frame"));
    // With the sign check below, the accepted range is 0 to 1.
    h.timeScale = r.Float("the time scale", 1);
    if (!r.Failed() && h.timeScale < 0) r.Fail("the time scale is negative");
    h.prefs = r.String(kMaxPrefsBytes, "prefs length");
    // Version 1 has no such field. Reading it there would take the frame count for a string
    // length; the settings stay empty instead.
    if (version >= 2) h.settings = r.String(kMaxSettingsBytes, "settings length");
}

bool ReadFrames(Reader& r, std::vector<Frame>& frames) {
    const uint64_t count = r.Count(kMaxFrames, "frame count");
    if (r.Failed()) return false;
    // Every frame takes at least its flag byte, so a count the rest of the file cannot hold is refused
    // before anything is allocated for it.
    if (count > r.Left()) return r.Fail("frame count " + std::to_string(count) + " does not fit in the file");
    frames.reserve(count);
    Frame prev;
    // These starting points have to match those in Encode: 8640 and 15360 steps are the default
    // pointer position of a Frame, 540 and 960. A different start would shift every pointer
    // position coded as a difference.
    int64_t dtSteps = 0, xSteps = 540 * 16, ySteps = 960 * 16;
    for (uint64_t i = 0; i < count && !r.Failed(); ++i) {
        Frame f;
        const uint8_t flags = r.Byte();
        if (flags & kUnusedFlags) return r.Fail("unknown frame flags");
        // The raw float bits travel when a time is no whole number of steps, so the replayed
        // duration equals the recorded one bit for bit.
        f.dt = (flags & kDtChanged) ? r.Stepped(kDtSteps, dtSteps, "frame time", kMaxFrameSeconds) : prev.dt;
        if (!r.Failed() && f.dt < 0) return r.Fail("frame time is negative");
        f.pointerX = prev.pointerX;
        f.pointerY = prev.pointerY;
        if (flags & kPointerMoved) {
            f.pointerX = r.Stepped(kPointerSteps, xSteps, "pointer x", kMaxPointer);
            f.pointerY = r.Stepped(kPointerSteps, ySteps, "pointer y", kMaxPointer);
        }
        f.held = flags & kHeld;
        f.wentDown = flags & kWentDown;
        f.wentUp = flags & kWentUp;
        f.back = flags & kBack;
        if (flags & kHasEvents) {
            const uint64_t n = r.Count(kMaxEventsPerFrame, "events in a frame");
            // Encode sets the flag only for a frame with events, so a zero here means damaged
            // data.
            if (!r.Failed() && n == 0) return r.Fail("a frame flagged with events has none");
            for (uint64_t k = 0; k < n && !r.Failed(); ++k) f.events.push_back(ReadEvent(r));
        }
        // Checked before the frame is stored, so a half-read one never joins the list.
        if (r.Failed()) return false;
        frames.push_back(f);
        // The list has its own copy by now, so the frame can be moved from. Only the time and the
        // pointer carry over to the next frame; the events belong to the one that had them.
        prev = std::move(f);
        prev.events.clear();
    }
    return !r.Failed();
}

bool InRange(float v, float maxAbs) { return std::isfinite(v) && std::fabs(v) <= maxAbs; }

// `why` is set only on refusal. The limits are the same constants ReadEvent applies, and they are
// tested on name, text and values whatever the kind, even where WriteEvent would not store that
// field.
bool EventWritable(const Event& e, std::string& why) {
    if (e.name.size() > kMaxNameBytes) return why = "a name is too long", false;
    if (e.text.size() > kMaxTextBytes) return why = "a text is too long", false;
    if (e.kind == Event::Kind::Backspaces && e.number > kMaxBackspaces) return why = "too many backspaces", false;
    if (e.kind == Event::Kind::NavKey && e.number > kMaxNavKey) return why = "an unknown navigation key", false;
    if (e.kind == Event::Kind::Click && e.number > kMaxObjects) return why = "a clicked object is out of range", false;
    for (float v : e.values)
        if (!InRange(v, kMaxEventValue)) return why = "an event value is out of range", false;
    return true;
}

}  // namespace

// Tells beforehand whether a frame keeps to the limits that ReadFrames enforces, so that a
// recorder can refuse it rather than produce a file that Decode rejects. Encode does not ask this
// itself. NaN and infinity fail in InRange.
bool Writable(const Frame& f, std::string& why) {
    if (!InRange(f.dt, kMaxFrameSeconds) || f.dt < 0) return why = "a frame time is out of range", false;
    if (!InRange(f.pointerX, kMaxPointer) || !InRange(f.pointerY, kMaxPointer))
        return why = "the pointer is out of range", false;
    if (f.events.size() > kMaxEventsPerFrame) return why = "a frame has too many events", false;
    for (const Event& e : f.events)
        if (!EventWritable(e, why)) return false;
    return true;
}

double Replay::TotalSeconds() const {
    // Summed in double: in a long game a float total would grow too coarse for the short frame
    // times added to it.
    double total = 0;
    for (const Frame& f : frames) total += f.dt;
    return total;
}

bool Replay::UsesTestAids() const {
    for (const Frame& f : frames)
        for (const Event& e : f.events)
            if (e.IsTestAid()) return true;
    return false;
}

std::vector<uint8_t> Encode(const Replay& replay) {
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.Byte(kFormatVersion);
    const Header& h = replay.header;
    w.String(h.build);
    w.Byte(h.sceneMode);
    w.Fixed(h.seed, 8);
    w.Double(h.clock);
    w.Varint(static_cast<uint64_t>(h.frame));
    w.Float(h.timeScale);
    w.String(h.prefs);
    w.String(h.settings);

    w.Varint(replay.frames.size());
    Frame prev;
    int64_t dtSteps = 0, xSteps = 540 * 16, ySteps = 960 * 16;
    bool first = true;
    for (const Frame& f : replay.frames) {
        // The bits are compared, not the values, so 0 and -0 count as different and an unchanged
        // NaN as equal. The first frame always writes its time, while its pointer is compared with
        // the default 540, 960 and left out when equal.
        const bool dtChanged = first || rg::BitCast<uint32_t>(f.dt) != rg::BitCast<uint32_t>(prev.dt);
        const bool moved = rg::BitCast<uint32_t>(f.pointerX) != rg::BitCast<uint32_t>(prev.pointerX) ||
                           rg::BitCast<uint32_t>(f.pointerY) != rg::BitCast<uint32_t>(prev.pointerY);
        const uint8_t flags = (dtChanged ? kDtChanged : 0) | (moved ? kPointerMoved : 0) | (f.held ? kHeld : 0) |
                              (f.wentDown ? kWentDown : 0) | (f.wentUp ? kWentUp : 0) | (f.back ? kBack : 0) |
                              (f.events.empty() ? 0 : kHasEvents);
        w.Byte(flags);
        if (dtChanged) w.Stepped(f.dt, kDtSteps, dtSteps);
        // One flag covers both coordinates, so both are written when either moves. A coordinate
        // that stayed on the same whole step costs one zero byte.
        if (moved) {
            w.Stepped(f.pointerX, kPointerSteps, xSteps);
            w.Stepped(f.pointerY, kPointerSteps, ySteps);
        }
        if (!f.events.empty()) {
            w.Varint(f.events.size());
            for (const Event& e : f.events) WriteEvent(w, e);
        }
        prev.dt = f.dt;
        prev.pointerX = f.pointerX;
        prev.pointerY = f.pointerY;
        first = false;
    }
    // Has to come after the last field: the sum covers all bytes so far, magic and version
    // included, and is then appended outside its own range.
    const uint32_t crc = Crc32(w.Out());
    w.Fixed(crc, 4);
    return std::move(w.Out());
}

std::optional<Replay> Decode(std::span<const uint8_t> bytes, std::string& error) {
    // Nine bytes: magic, version and checksum. Below that, reading bytes[4] and cutting off the
    // last four would go out of bounds.
    if (bytes.size() < sizeof kMagic + 1 + 4) {
        error = "not a replay file (too short)";
        return std::nullopt;
    }
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a replay file";
        return std::nullopt;
    }
    // Looked at before the checksum, so a file of another format version is reported as such and
    // not as damaged.
    const uint8_t version = bytes[4];
    if (version < kOldestReadableVersion || version > kFormatVersion) {
        error = "replay format version " + std::to_string(version) + " is not supported (this build reads " +
                std::to_string(kOldestReadableVersion) + " to " + std::to_string(kFormatVersion) + ")";
        return std::nullopt;
    }
    const std::span<const uint8_t> body = bytes.first(bytes.size() - 4);
    const uint8_t* c = bytes.data() + body.size();
    // Bytes are promoted to int, so the top one is made unsigned first: from 0x80 on, its shift by
    // 24 would reach the sign bit.
    const uint32_t stored = c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<uint32_t>(c[3]) << 24);
    if (Crc32(body) != stored) {
        error = "the replay is damaged (checksum mismatch)";
        return std::nullopt;
    }
    Reader r(body.subspan(sizeof kMagic + 1));
    Replay replay;
    ReadHeader(r, replay.header, version);
    if (!r.Failed()) ReadFrames(r, replay.frames);
    // A matching checksum does not prove that the frame count fits the content, so the reader must
    // also have used up the body exactly.
    if (!r.Failed() && r.Left() != 0) r.Fail("unexpected bytes after the frames");
    if (r.Failed()) {
        error = "the replay is damaged: " + r.Error();
        return std::nullopt;
    }
    return replay;
}

bool WriteFile(const std::filesystem::path& file, const Replay& replay, std::string& error) {
    const std::vector<uint8_t> data = Encode(replay);
    return rg::WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                   error);
}

std::optional<Replay> ReadFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::vector<uint8_t> data;
    char buffer[65536];
    // The last, partly filled buffer makes read() fail yet still counts. A file of 70000 bytes
    // comes as 65536, then 4464 with a failed read, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        data.insert(data.end(), buffer, buffer + in.gcount());
        // Tested after each buffer, so an oversized file is given up at most one buffer past the
        // limit instead of being loaded whole.
        if (data.size() > kMaxFileBytes) {
            error = file.string() + " is too large for a replay";
            return std::nullopt;
        }
    }
    auto replay = Decode(data, error);
    if (!replay) error = file.string() + ": " + error;
    return replay;
}

}  // namespace rg::replay
