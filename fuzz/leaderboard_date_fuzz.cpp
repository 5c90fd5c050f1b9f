// MakeDateStringBeautiful on any text never fails and keeps to the shape of its result; on a
// well-formed month-first date built from the input it gives day/month/two-digit year.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "scores/LeaderboardProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string out = lbproto::MakeDateStringBeautiful(text);
    const std::string_view date = text.substr(0, text.find(' '));
    FUZZ_CHECK(out.find(' ') == std::string::npos);
    FUZZ_CHECK(out == lbproto::MakeDateStringBeautiful(date));  // only the part before the first space counts
    if (date.empty()) {
        FUZZ_CHECK(out.empty());
    } else {
        FUZZ_CHECK(out.size() <= date.size() + 6);
        const size_t first = out.find('/');
        FUZZ_CHECK(first != std::string::npos && out.find('/', first + 1) != std::string::npos);
    }

    if (size < 4) return 0;
    // A date as the service writes it, the month and day with or without a leading zero, then
    // a space and whatever the rest of the input is.
    const int month = 1 + data[0] % 12, day = 1 + data[1] % 31, year = 1 + (data[2] << 8 | data[3]) % 9999;
    char built[32];
    std::snprintf(built, sizeof built, data[0] & 0x80 ? "%02d/%02d/%04d" : "%d/%d/%04d", month, day, year);
    std::string full = built;
    if (size > 4) full += " " + std::string(text.substr(4));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%02d/%02d/%02d", day, month, year % 100);
    FUZZ_CHECK(lbproto::MakeDateStringBeautiful(full) == expected);
    return 0;
}
