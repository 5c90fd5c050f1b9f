// Any bytes, read as a replay file as they are and with a valid checksum put around them (so the
// parser behind the checksum is reached): the reader never crashes, and whatever it accepts
// writes back to a file that reads as the same replay.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "replay/ReplayFile.h"

namespace {

void CheckAccepted(std::span<const uint8_t> bytes) {
    std::string error;
    const auto replay = rg::replay::Decode(bytes, error);
    if (!replay) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(replay->frames.size() <= rg::replay::kMaxFrames);
    const std::vector<uint8_t> again = rg::replay::Encode(*replay);
    const auto back = rg::replay::Decode(again, error);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == *replay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckAccepted({data, size});

    std::vector<uint8_t> framed = {'R', 'G', 'R', 'P', rg::replay::kFormatVersion};
    framed.insert(framed.end(), data, data + size);
    const uint32_t crc = static_cast<uint32_t>(::crc32(0L, framed.data(), static_cast<uInt>(framed.size())));
    for (int i = 0; i < 4; ++i) framed.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    CheckAccepted(framed);
    return 0;
}
