// Clean then EscapeName on any bytes: the result is one path segment made only of unreserved
// bytes, "+" and "%" with two lower-case hex digits, and decoding it gives the cleaned name back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "scores/LeaderboardProtocol.h"

namespace {

constexpr std::string_view kReserved = "!\"#$%&'+,/:;<=>?@[\\]^`{|}";

bool Unreserved(unsigned char b) {
    return b > 0x20 && b < 0x7F && kReserved.find(static_cast<char>(b)) == std::string_view::npos;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case is not what the game sends
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::string cleaned = lbproto::Clean(name);
    std::string kept;
    for (char c : name) {
        if (c != '/' && c != '|') kept.push_back(c);
    }
    FUZZ_CHECK(cleaned == kept);

    const std::string escaped = lbproto::EscapeName(cleaned);
    std::string decoded;
    for (size_t i = 0; i < escaped.size(); ++i) {
        const auto b = static_cast<unsigned char>(escaped[i]);
        if (b == '+') {
            decoded.push_back(' ');
        } else if (b == '%') {
            FUZZ_CHECK(i + 2 < escaped.size());
            const int high = HexDigit(escaped[i + 1]), low = HexDigit(escaped[i + 2]);
            FUZZ_CHECK(high >= 0 && low >= 0);
            const auto byte = static_cast<unsigned char>(high * 16 + low);
            FUZZ_CHECK(!Unreserved(byte) && byte != ' ');  // nothing is escaped that could stand as it is
            decoded.push_back(static_cast<char>(byte));
            i += 2;
        } else {
            FUZZ_CHECK(Unreserved(b));
            decoded.push_back(static_cast<char>(b));
        }
    }
    FUZZ_CHECK(decoded == cleaned);
    FUZZ_CHECK(escaped.size() <= 3 * cleaned.size());
    return 0;
}
