/*
 * Makes the board's codes by mapping kernel random bytes onto two alphabets, and checks a given
 * code against those same alphabets and lengths, so a fresh code passes its own check.
 */
#include "Codes.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace lbserver {

namespace {

void FillRandom(unsigned char* out, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = getrandom(out + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("cannot read random bytes from the kernel");
        }
        filled += static_cast<size_t>(got);
    }
}

// Uniform characters of an alphabet by rejection of the bytes past its largest multiple.
std::string RandomString(std::string_view alphabet, size_t length) {
    // For 62 characters 256 % 62 is 8, so the limit is 248 and bytes 248 to 255 are dropped;
    // keeping them would favour the first eight characters. For 16 characters the limit is 256 and
    // no byte is dropped.
    const unsigned limit = 256 - 256 % alphabet.size();
    std::string out;
    unsigned char buffer[64];
    while (out.size() < length) {
        FillRandom(buffer, sizeof buffer);
        for (unsigned char b : buffer) {
            if (b < limit && out.size() < length) out.push_back(alphabet[b % alphabet.size()]);
        }
    }
    return out;
}

// True for an empty string too, so the callers also check the length.
bool AllOf(std::string_view s, std::string_view alphabet) {
    return s.find_first_not_of(alphabet) == std::string_view::npos;
}

constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::string_view kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

Codes MakeRandomCodes() { return Codes{RandomString(kHex, 24), RandomString(kAlnum, 44)}; }

bool IsValidReadCode(std::string_view code) { return code.size() == 24 && AllOf(code, kHex); }

bool IsValidWriteCode(std::string_view code) { return code.size() == 44 && AllOf(code, kAlnum); }

bool SameCode(std::string_view given, std::string_view expected) {
    // An empty expected code matches nothing, and the modulo below needs a length above zero.
    if (expected.empty()) return false;
    // The index below wraps, so "abab" against "ab" gives only zero XORs; the length difference
    // must count by itself.
    unsigned diff = given.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i) {
        diff |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(expected[i % expected.size()]);
    }
    return diff == 0;
}

}  // namespace lbserver
