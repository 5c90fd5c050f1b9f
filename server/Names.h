#pragma once
// What a player's name must be to be stored on a board: the rules both boards share.

#include <cstddef>
#include <string_view>

namespace lbserver {

inline constexpr size_t kMaxNameBytes = 64;

// Not empty, at most kMaxNameBytes, well-formed UTF-8, no control byte and no "|".
bool IsStorableName(std::string_view name);

}  // namespace lbserver
