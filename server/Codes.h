#pragma once
// The board's two access codes and their form.

#include <string>
#include <string_view>

namespace lbserver {

struct Codes {
    std::string readCode;   // 24 lower-case hex digits.
    std::string writeCode;  // 44 letters and digits.
};

// Fresh codes from the kernel's CSPRNG; throws std::runtime_error when it cannot be read.
Codes MakeRandomCodes();

bool IsValidReadCode(std::string_view code);
bool IsValidWriteCode(std::string_view code);

// Comparison whose time does not depend on where the strings differ.
bool SameCode(std::string_view given, std::string_view expected);

}  // namespace lbserver
