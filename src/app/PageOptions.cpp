/*
 * Reads the arguments as name and value pairs and stops at the first bad one. Options read before
 * it stay written, so the caller should not use `options` after a false result.
 */
#include "app/PageOptions.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "app/AppOptions.h"

bool ReadPageOptions(int argc, const char* const* argv, AppOptions& options, std::string& error) {
    // Starts after the program name and takes two arguments at a time.
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) {
            error = std::string(name) + " needs a value";
            return false;
        }
        const std::string_view value = argv[i + 1];
        if (name == "--lang" && (value == "ca" || value == "es" || value == "en")) {
            options.lang = value;
        } else if (name == "--seed") {
            uint64_t seed = 0;
            const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), seed);
            // Parsing must succeed and reach the last character: "12x" stops at the x, and "-1",
            // an empty value or one beyond 64 bits fails outright.
            if (failure != std::errc() || end != value.data() + value.size()) {
                error = "--seed " + std::string(value) + " is not a whole number";
                return false;
            }
            options.seed = seed;
        } else if (name == "--daily" && (value == "1" || value == "0")) {
            options.daily = value == "1";
        } else if (name == "--watch") {
            // Exactly 16 digits, lowercase only.
            const bool entryId =
                value.size() == 16 && value.find_first_not_of("0123456789abcdef") == std::string_view::npos;
            if (!entryId) {
                error = "--watch " + std::string(value) + " is not a verified game (16 hex digits)";
                return false;
            }
            options.watchEntry = value;
        } else {
            // A known name with a bad value, such as --lang fr, also ends here.
            error = std::string(name) + " " + std::string(value) +
                    " is not an option of the page (--lang ca|es|en, --seed N, --watch ID, --daily 1)";
            return false;
        }
    }
    return true;
}
