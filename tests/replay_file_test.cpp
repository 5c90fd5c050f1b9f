// The replay file: what is written reads back the same, typical games stay small, and damaged or
// hostile files are refused with their reason.
#include <zlib.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "replay/ReplayFile.h"

using rg::replay::Event;
using rg::replay::Frame;
using rg::replay::Replay;

namespace {

// Builds replays and raw byte strings by hand and pushes them through Encode and Decode, or
// WriteFile and ReadFile. Sound input has to come back equal, and malformed input has to fail with
// an expected piece of error text. Byte strings made here start from HeaderBytes, get their frame
// bytes appended and pass through WithCrc last, because the checksum covers everything in front of
// it. DecodeError turns the outcome into one string, so the refusal tests need only compare text.
Replay SampleHeader() {
    Replay r;
    r.header.build = "rollguard 0.1.0";
    r.header.sceneMode = 1;
    r.header.seed = 0xfedcba9876543210ULL;
    r.header.clock = 12.345678901234;
    r.header.frame = 741;
    r.header.timeScale = 1;
    r.header.prefs = R"({"record":1234,"mute":0})";
    return r;
}

// Sets only the time, the pointer and the held flag; the other flags and the events keep the
// defaults of Frame, and callers add them afterwards.
Frame At(float dt, float x, float y, bool held = false) {
    Frame f;
    f.dt = dt;
    f.pointerX = x;
    f.pointerY = y;
    f.held = held;
    return f;
}

// Each kind uses only some of these fields. The rest stay empty or zero, so a decoded event equals
// the original only if the reader leaves them that way too.
Event Make(Event::Kind kind, std::string name = {}, std::string text = {}, uint64_t number = 0,
           std::vector<float> values = {}) {
    Event e;
    e.kind = kind;
    e.name = std::move(name);
    e.text = std::move(text);
    e.number = number;
    e.values = std::move(values);
    return e;
}

// A replay with every kind of frame content the format codes differently.
Replay Varied() {
    Replay r = SampleHeader();
    r.frames.push_back(At(1.0f / 60, 540, 960));                 // script frame time: raw float
    r.frames.push_back(At(1.0f / 60, 540, 960));                 // unchanged
    // This time is exactly 1091/65536 and the next one 1123/65536, whereas 1/60 is about
    // 1092.27/65536 and falls between two steps. Changing the digits would move these frames to
    // another coding.
    r.frames.push_back(At(0.0166473388671875f, 100.5f, 3.25f));  // exact steps
    r.frames.push_back(At(0.0171356201171875f, 101.0f, 2.0f, true));
    r.frames.push_back(At(0.25f, 333.333f, 1919.99f));  // pointer off the steps: raw
    // The negative zero sits in pointerX because the round trip test compares the bits of that
    // field; a plain == takes -0 and 0 as equal.
    r.frames.push_back(At(0, -0.0f, -5.0f));            // -0 must stay -0
    r.frames.push_back(At(5.0f, 1080, 0));
    Frame& flags = r.frames.emplace_back(At(1.0f / 30, 10, 10));
    flags.wentDown = flags.wentUp = flags.back = flags.held = true;
    // emplace_back may move the vector's storage, so the flags reference above must not be used
    // from here on.
    Frame& events = r.frames.emplace_back(At(1.0f / 30, 10, 10));
    // The events mix kinds that carry text, a number, floats or nothing at all. The text has
    // characters of several bytes in UTF-8, and NavKey appears with 0 and kMaxNavKey, both ends of
    // its accepted range.
    events.events = {Make(Event::Kind::Typed, {}, "Núria ✓"),
                     Make(Event::Kind::Backspaces, {}, {}, 3),
                     Make(Event::Kind::Wheel, {}, {}, 0, {-2.5f}),
                     Make(Event::Kind::Click, {}, {}, 417),
                     Make(Event::Kind::SetText, "InputNomUsuari", "Anna"),
                     Make(Event::Kind::AdFinish),
                     Make(Event::Kind::AdClose),
                     Make(Event::Kind::PlaceBall, {}, {}, 0, {1, 2, -3.5f, 4}),
                     Make(Event::Kind::PlacePickup, "Triplicar", {}, 0, {0.5f, -0.5f}),
                     Make(Event::Kind::NavKey, {}, {}, 0),
                     Make(Event::Kind::NavKey, {}, {}, rg::replay::kMaxNavKey),
                     Make(Event::Kind::FocusLost)};
    return r;
}

// Appends the CRC-32 of the body, low byte first: a checksum of 0x11223344 adds 44 33 22 11. Call
// it after all other edits, as a later change to the body makes the checksum wrong and hides the
// error a test is after.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> body) {
    const uint32_t crc = static_cast<uint32_t>(::crc32(0L, body.data(), static_cast<uInt>(body.size())));
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return body;
}

// Writes seven bits a byte, lowest group first, with the high bit set on each byte but the last.
// 1000 becomes 0xe8 0x07: the low seven bits are 0x68, marked with 0x80, and 1000 >> 7 leaves 7.
// Zero still writes one byte.
void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        // The cast keeps the low eight bits and the mark overwrites bit 7. That bit is not lost,
        // because the shift is by seven and it leads the next group.
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Magic, version and a sound header (empty build and prefs); the caller appends frames.
std::vector<uint8_t> HeaderBytes() {
    // Tests patch this layout by position: index 4 is the version and index 5 the length of the
    // build name. A field put in front of them would make those tests damage something else.
    std::vector<uint8_t> b = {'R', 'G', 'R', 'P', rg::replay::kFormatVersion};
    b.push_back(0);                              // build: ""
    b.push_back(1);                              // scene mode
    for (int i = 0; i < 8; ++i) b.push_back(0);  // seed
    for (int i = 0; i < 8; ++i) b.push_back(0);  // clock 0.0
    b.push_back(0);                              // frame 0
    // The time scale goes out as the bits of the float, low byte first: 1.0 is 0x3f800000, written
    // 00 00 80 3f.
    const uint32_t one = std::bit_cast<uint32_t>(1.0f);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(one >> (8 * i)));
    b.push_back(0);  // prefs: ""
    // This has to stay the last header byte, since the test of the first format removes the
    // settings with a single pop_back.
    b.push_back(0);  // settings: ""
    return b;
}

// An accepted file gives a marker that holds none of the expected reasons, so a file wrongly let
// through fails the search for its reason as well as the direct comparison.
std::string DecodeError(const std::vector<uint8_t>& bytes) {
    std::string error;
    const auto replay = rg::replay::Decode(bytes, error);
    return replay ? "(accepted)" : error;
}

}  // namespace

TEST(ReplayFile, RoundTripKeepsEveryFieldBitForBit) {
    const Replay original = Varied();
    std::string error;
    const auto back = rg::replay::Decode(rg::replay::Encode(original), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, original);
    // The sizes are asserted before the loop, which indexes both vectors with the same i.
    ASSERT_EQ(back->frames.size(), original.frames.size());
    for (size_t i = 0; i < original.frames.size(); ++i) {
        // Comparing bit patterns is stricter than the == above, which cannot tell -0 from 0.
        EXPECT_EQ(std::bit_cast<uint32_t>(back->frames[i].dt), std::bit_cast<uint32_t>(original.frames[i].dt)) << i;
        EXPECT_EQ(std::bit_cast<uint32_t>(back->frames[i].pointerX),
                  std::bit_cast<uint32_t>(original.frames[i].pointerX))
            << i;
    }
    // Varied places a ball among its events, which makes it a replay with test aids; the empty
    // replay below is the opposite case.
    EXPECT_TRUE(back->UsesTestAids());
    EXPECT_NEAR(back->TotalSeconds(), original.TotalSeconds(), 1e-12);
}

TEST(ReplayFile, EmptyReplayRoundTrips) {
    // A default Replay without even the sample header: empty strings and a frame count of zero are
    // valid content, not damage.
    Replay empty;
    std::string error;
    const auto back = rg::replay::Decode(rg::replay::Encode(empty), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, empty);
    EXPECT_FALSE(back->UsesTestAids());
}

// Five minutes at 60 frames a second with a windowed frame clock, the finger on the board a third
// of the time and moving while held.
TEST(ReplayFile, FiveMinuteGameIsWellUnderOneHundredKilobytes) {
    Replay r = SampleHeader();
    const int frames = 5 * 60 * 60;
    for (int i = 0; i < frames; ++i) {
        // The times are whole multiples of 1/65536, from 1090 to 1100 of them, or about 16.6 to
        // 16.8 ms. As 7919 leaves 10 when divided by 11, the sequence runs 1090, 1100, 1099, 1098
        // and so on, so the time differs from one frame to the next.
        const float dt = static_cast<float>(1090 + (i * 7919) % 11) / 65536.0f;  // jitter of a measured clock
        // Blocks of 20 frames, the first of each three held: frames 0 to 19 are held, 20 to 59 are
        // not, and 60 starts the next touch.
        const bool held = (i / 20) % 3 == 0;
        Frame f =
            At(dt, held ? 200.0f + static_cast<float>(i % 20) * 13.7f : 540, held ? 700.0f + (i % 20) : 960, held);
        // The press falls on the first frame of a held block, such as 0 or 60, and the release on
        // the first frame after it, such as 20 or 80.
        f.wentDown = held && i % 20 == 0;
        f.wentUp = !held && (i / 20) % 3 == 1 && i % 20 == 0;
        r.frames.push_back(f);
    }
    const std::vector<uint8_t> bytes = rg::replay::Encode(r);
    // With 18000 frames the bound of 102400 bytes leaves less than 5.7 bytes a frame, too few to
    // store even the time and the pointer as three raw floats.
    EXPECT_LT(bytes.size(), 100u * 1024u);
    std::string error;
    const auto back = rg::replay::Decode(bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, r);
}

TEST(ReplayFile, EveryTruncationAndEveryFlippedByteIsRefused) {
    const std::vector<uint8_t> good = rg::replay::Encode(Varied());
    // The loop starts with an empty file and stops one byte short of the whole, which is the one
    // length that must be accepted.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(DecodeError(cut), "(accepted)") << "cut to " << n << " bytes";
    }
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> bad = good;
        // Flips one bit in each byte in turn, the four checksum bytes included. CRC-32 detects any
        // single-bit change, so bytes with no check of their own, such as those of the seed, are
        // covered too.
        bad[i] ^= 0x10;
        EXPECT_NE(DecodeError(bad), "(accepted)") << "byte " << i;
    }
}

TEST(ReplayFile, HostileFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Seals the crafted bytes with a matching checksum, so the refusal has to come from the check
    // of the content. The tail begins with the frame count, followed by the flags byte of the
    // first frame.
    auto frames = [](std::vector<uint8_t> tail) {
        std::vector<uint8_t> b = HeaderBytes();
        b.insert(b.end(), tail.begin(), tail.end());
        return WithCrc(b);
    };
    std::vector<uint8_t> hugeCount;
    PutVarint(hugeCount, rg::replay::kMaxFrames + 1);
    std::vector<uint8_t> countPastEnd;
    PutVarint(countPastEnd, 1000);
    std::vector<uint8_t> badMagic = rg::replay::Encode(Varied());
    // The stored checksum no longer fits after this edit or the version edit below. The expected
    // reasons still name the magic and the version, so the reader must check both before the
    // checksum.
    badMagic[0] = 'X';
    std::vector<uint8_t> newerVersion = rg::replay::Encode(Varied());
    newerVersion[4] = 99;
    std::vector<uint8_t> longName = HeaderBytes();
    // 127 still fits one varint byte, so no bytes have to be inserted.
    longName[5] = 0x7f;  // build name length 127, above the bound
    const uint32_t nan = std::bit_cast<uint32_t>(std::nanf(""));

    // In the tails, 0x40 announces events and 0x01 a changed time. {1, 0x40, 1, 42} reads as one
    // frame, with events, one of them, of kind 42. The text case claims 50 bytes and supplies one.
    // The overlong varint stands where the frame count belongs: its ten bytes carry 70 bits, more
    // than a 64-bit number holds.
    const std::vector<Case> cases = {
        {"bad magic", badMagic, "not a replay file"},
        {"newer version", newerVersion, "version 99 is not supported"},
        {"checksum",
         [] {
             auto b = rg::replay::Encode(Varied());
             // The last byte belongs to the checksum, so the content is intact and only the
             // comparison can fail.
             b.back() ^= 1;
             return b;
         }(),
         "checksum"},
        {"frame count above the bound", frames(hugeCount), "frame count"},
        {"frame count the file cannot hold", frames(countPastEnd), "does not fit"},
        {"name longer than the bound", WithCrc(longName), "build name length 127 is above 64"},
        {"unknown frame flag", frames({1, 0x80}), "unknown frame flags"},
        {"unknown event kind", frames({1, 0x40, 1, 42}), "unknown event kind 42"},
        {"too many events", frames({1, 0x40, 65}), "events in a frame 65 is above 64"},
        {"unknown navigation key", frames({1, 0x40, 1, 10, 8}), "navigation key 8 is above 7"},
        {"event flag with no events", frames({1, 0x40, 0}), "has none"},
        {"typed text past the end", frames({1, 0x40, 1, 1, 50, 'a'}), "ends early"},
        {"not-a-number frame time",
         frames({1, 0x01, 1, static_cast<uint8_t>(nan), static_cast<uint8_t>(nan >> 8), static_cast<uint8_t>(nan >> 16),
                 static_cast<uint8_t>(nan >> 24)}),
         "frame time is out of range"},
        {"frame time over a minute", frames({1, 0x01, 0xfe, 0xff, 0x7f}), "frame time"},
        {"unknown value coding", frames({1, 0x01, 3}), "unknown coding of frame time"},
        {"varint too long", frames({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}), "too long"},
        {"bytes after the frames", frames({0, 9}), "unexpected bytes"},
        {"a frame longer than any recorder writes",
         [] {
             Replay r = SampleHeader();
             // Encode writes the time without objecting; the limit is enforced when reading.
             // kMaxFrameSeconds itself is allowed, as the test of the frozen frame shows.
             r.frames.push_back(At(rg::replay::kMaxFrameSeconds + 15, 540, 960));
             return rg::replay::Encode(r);
         }(),
         "frame time is out of range"},
        {"a negative frame time",
         [] {
             Replay r = SampleHeader();
             r.frames.push_back(At(-1.0f / 60, 540, 960));
             return rg::replay::Encode(r);
         }(),
         "frame time"},
    };
    for (const Case& c : cases) {
        const std::string error = DecodeError(c.bytes);
        // Searches for a part of the message, so the wording around the reason may change without
        // breaking the table.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// The frozen frames the windowed loops write are read; a file of the first format, which kept no
// settings, is still read (a verified board's entries are watched long after).
TEST(ReplayFile, TheLongestFrozenFrameAndFilesOfTheFirstFormatAreRead) {
    Replay frozen = SampleHeader();
    frozen.header.settings = R"({"ads":{}})";
    frozen.frames.push_back(At(rg::replay::kMaxFrameSeconds, 540, 960));
    std::string error;
    const auto back = rg::replay::Decode(rg::replay::Encode(frozen), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, frozen);

    std::vector<uint8_t> first = HeaderBytes();
    first[4] = 1;
    // Must come before any frame bytes are added, because it removes whatever byte is last.
    first.pop_back();  // no settings in the first format
    PutVarint(first, 1);
    first.push_back(0x01);  // a frame whose time changed: 1/60 s as a raw float
    // The 1 after the flags selects the raw float coding, so four bytes of float follow.
    PutVarint(first, 1);
    const uint32_t sixtieth = std::bit_cast<uint32_t>(1.0f / 60);
    for (int i = 0; i < 4; ++i) first.push_back(static_cast<uint8_t>(sixtieth >> (8 * i)));
    const auto old = rg::replay::Decode(WithCrc(first), error);
    ASSERT_TRUE(old) << error;
    EXPECT_EQ(old->header.settings, "");
    ASSERT_EQ(old->frames.size(), 1u);
    EXPECT_EQ(old->frames[0].dt, 1.0f / 60);
}

TEST(ReplayFile, FileRoundTripIsAtomicAndMissingFilesSaySo) {
    const auto dir = std::filesystem::temp_directory_path() / ("rg-replay-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Neither the directory nor its "sub" exists yet, so WriteFile has to create the parents
    // itself.
    const auto file = dir / "sub" / "last.rgr";
    std::string error;
    ASSERT_TRUE(rg::replay::WriteFile(file, Varied(), error)) << error;
    // The second replay is much shorter than the first. Reading back exactly SampleHeader shows
    // that nothing of the longer file remains.
    ASSERT_TRUE(rg::replay::WriteFile(file, SampleHeader(), error)) << error;  // replaces it
    const auto back = rg::replay::ReadFile(file, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, SampleHeader());
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "sub")) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";

    EXPECT_FALSE(rg::replay::ReadFile(dir / "none.rgr", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // ReadFile opens the file.
    std::ofstream(dir / "junk.rgr") << "hello";
    EXPECT_FALSE(rg::replay::ReadFile(dir / "junk.rgr", error));
    // The reason is prefixed with the file's name, which Decode, given only bytes, cannot know.
    EXPECT_NE(error.find("junk.rgr: not a replay file"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}
