#pragma once
// Which peers may tell us the client's address (X-Forwarded-For), and the address they tell.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lbserver {

class TrustedProxies {
public:
    // Adds "ADDR/BITS" or a bare address (IPv4 or IPv6); false when the text is not one.
    bool Add(std::string_view cidr);

    bool Trusts(std::string_view address) const;

    // The client behind `peer`: `peer` itself unless it is trusted and the header names someone,
    // then the right-most address of the header that is not a trusted proxy.
    std::string ClientOf(const std::string& peer, std::string_view forwardedFor) const;

private:
    struct Range {
        std::array<unsigned char, 16> bytes{};  // IPv4 as IPv4-mapped IPv6.
        int bits = 0;
    };
    static std::optional<std::array<unsigned char, 16>> ParseAddress(std::string_view text);

    std::vector<Range> ranges_;
};

}  // namespace lbserver
