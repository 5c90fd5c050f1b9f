// The web page's options as the page passes them, and everything else refused with a message.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/PageOptions.h"

namespace {

// Runs a table of argument lists through ReadPageOptions and checks the verdict, the error text
// and, for accepted rows, the parsed fields. Each row starts from fresh options, so nothing
// carries over between cases.
TEST(PageOptions, TakesTheLanguageTheSeedAnEntryToWatchAndTheDaysGameAndRefusesAnythingElse) {
    const struct {
        std::vector<const char*> args;
        bool ok;
        std::string lang;
        // The full 64-bit range counts: 18446744073709551615 is accepted, while one more overflows
        // and must be refused rather than wrap to 0.
        std::optional<uint64_t> seed;
        // Accepted only as exactly 16 lowercase hex digits; the rows with 15, 17 or uppercase ones
        // must fail.
        std::string watch;
        bool daily = false;
    } cases[] = {
        {{}, true, "", std::nullopt, ""},
        {{"--lang", "ca"}, true, "ca", std::nullopt, ""},
        {{"--seed", "7", "--lang", "es"}, true, "es", 7, ""},
        {{"--seed", "18446744073709551615"}, true, "", 18446744073709551615ull, ""},
        {{"--lang", "fr"}, false, "", std::nullopt, ""},
        {{"--lang"}, false, "", std::nullopt, ""},
        {{"--seed", "-1"}, false, "", std::nullopt, ""},
        {{"--seed", "7x"}, false, "", std::nullopt, ""},
        {{"--seed", ""}, false, "", std::nullopt, ""},
        {{"--seed", "18446744073709551616"}, false, "", std::nullopt, ""},
        {{"--headless", "1"}, false, "", std::nullopt, ""},
        {{"--watch", "0123456789abcdef", "--lang", "en"}, true, "en", std::nullopt, "0123456789abcdef"},
        {{"--watch", "0123456789ABCDEF"}, false, "", std::nullopt, ""},
        {{"--watch", "0123456789abcde"}, false, "", std::nullopt, ""},
        {{"--watch", "0123456789abcdef0"}, false, "", std::nullopt, ""},
        {{"--watch", "../../top?x=abcd"}, false, "", std::nullopt, ""},
        {{"--watch"}, false, "", std::nullopt, ""},
        {{"--daily", "1", "--lang", "ca"}, true, "ca", std::nullopt, "", true},
        {{"--daily", "0"}, true, "", std::nullopt, "", false},
        {{"--daily", "yes"}, false, "", std::nullopt, ""},
        {{"--daily"}, false, "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // Slot 0 stands for the program name, so parsing starts at index 1. No null pointer ends
        // the array; argc alone bounds it.
        std::vector<const char*> argv = {"index"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string joined;
        for (const char* a : c.args) joined += std::string(a) + " ";
        SCOPED_TRACE(joined);
        AppOptions options;
        std::string error;
        EXPECT_EQ(ReadPageOptions(static_cast<int>(argv.size()), argv.data(), options, error), c.ok);
        // A message must appear exactly when the call refuses.
        EXPECT_EQ(error.empty(), c.ok) << error;
        // After a refusal the contents of options are left unchecked.
        if (!c.ok) continue;
        EXPECT_EQ(options.lang, c.lang);
        // Compares optionals, so an absent seed differs from a seed of 0.
        EXPECT_EQ(options.seed, c.seed);
        EXPECT_EQ(options.watchEntry, c.watch);
        EXPECT_EQ(options.daily, c.daily);
    }
}

}  // namespace
