#pragma once
// std::bit_cast where the standard library has it, the same copy of bytes where it does not
// (libc++ 13, the browser build's).
#include <bit>
#include <cstring>
#include <type_traits>

namespace rg {

template <class To, class From>
To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

}  // namespace rg
