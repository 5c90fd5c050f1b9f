/*
 * Finds the address a request really came from when it passed through proxies. Add stores address
 * ranges as 16 bytes and a prefix length, and Trusts compares an address with them bit by bit.
 * ClientOf uses that test to walk the forwarded header from its right end to the left.
 * ParseAddress turns IPv4 and IPv6 text into the same form, so one comparison serves both.
 */
#include "TrustedProxies.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace lbserver {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::array<unsigned char, 16>> TrustedProxies::ParseAddress(std::string_view text) {
    text = Trim(text);
    // IPv6 may come in brackets, as "[::1]", which inet_pton does not accept.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    const std::string copy(text);
    std::array<unsigned char, 16> bytes{};
    in_addr v4{};
    if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        // IPv4-mapped form: ten zero bytes, two of 0xFF, then the four bytes of the address.
        bytes[10] = bytes[11] = 0xFF;
        std::memcpy(bytes.data() + 12, &v4, 4);
        return bytes;
    }
    if (inet_pton(AF_INET6, copy.c_str(), bytes.data()) == 1) return bytes;
    return std::nullopt;
}

bool TrustedProxies::Add(std::string_view cidr) {
    const size_t slash = cidr.find('/');
    const std::optional<std::array<unsigned char, 16>> address = ParseAddress(cidr.substr(0, slash));
    if (!address) return false;
    const bool v4 = (*address)[10] == 0xFF && (*address)[11] == 0xFF &&
                    std::all_of(address->begin(), address->begin() + 10, [](unsigned char b) { return b == 0; });
    int bits = 128;
    if (slash != std::string_view::npos) {
        const std::string_view text = cidr.substr(slash + 1);
        int given = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), given);
        if (error != std::errc() || end != text.data() + text.size() || given < 0 || given > (v4 ? 32 : 128)) {
            return false;
        }
        bits = v4 ? given + 96 : given;
    }
    ranges_.push_back(Range{*address, bits});
    return true;
}

bool TrustedProxies::Trusts(std::string_view address) const {
    const std::optional<std::array<unsigned char, 16>> bytes = ParseAddress(address);
    if (!bytes) return false;
    for (const Range& range : ranges_) {
        int left = range.bits;
        bool inside = true;
        for (size_t i = 0; i < 16 && left > 0 && inside; ++i, left -= 8) {
            // A range of 108 bits (IPv4 /12) compares thirteen whole bytes; the fourteenth has 4
            // bits left and the mask 0xF0.
            const unsigned mask = left >= 8 ? 0xFFu : (0xFFu << (8 - left)) & 0xFFu;
            inside = ((*bytes)[i] & mask) == (range.bytes[i] & mask);
        }
        if (inside) return true;
    }
    return false;
}

std::string TrustedProxies::ClientOf(const std::string& peer, std::string_view forwardedFor) const {
    if (forwardedFor.empty() || !Trusts(peer)) return peer;
    std::string client = peer;
    while (!forwardedFor.empty()) {
        // Proxies append on the right, so entries further left count only while the hops to their
        // right are inside a range.
        const size_t comma = forwardedFor.rfind(',');
        const std::string_view hop =
            Trim(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        if (!ParseAddress(hop)) return client;  // A damaged header ends at the last hop we can vouch for.
        client = std::string(hop);
        if (!Trusts(hop)) return client;
    }
    return client;
}

}  // namespace lbserver
