// The settings file: where it may live, and the range of every value.
#include "app/runtime/Settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "LogCapture.h"

namespace fs = std::filesystem;

namespace {

// Checks the two ways into the settings: Load, which reads a file, and FromString, which parses a
// text. They fail on different levels. A path that cannot be read yields no settings and an error
// text, while a bad value inside readable TOML still yields settings, with the default in its
// place and one logged warning. The fixture gives each test its own temporary folder and removes
// it afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string, and dir may be set
        // only after the call, when the string holds the real name.
        std::string pattern = (fs::temp_directory_path() / "rg-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "settings.toml";
    }
    // remove_all deletes a symbolic link itself and not what it points to, so the link to a device
    // does no harm here.
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    // Just a path at first: nothing is created there, which the "missing" case relies on.
    fs::path file;
};

// A missing file, a FIFO, a directory and a device are all errors that name the path; none waits.
TEST_F(SettingsTest, OnlyARegularFileIsRead) {
    const struct {
        const char* kind;
        // Puts the object under test at the given path; for "missing" it does nothing.
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"missing", [](const fs::path&) {}, "no such file"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Clears what the previous case made. mkfifo and create_symlink both fail when the path
        // already exists; removing a path that doesn't exist is no error.
        fs::remove_all(file);
        c.make(file);
        std::string error;
        // The kind of file has to be settled before reading. Opening a FIFO with no writer would
        // block and /dev/zero has no end, so a mistake here shows up as a test that hangs.
        EXPECT_FALSE(Settings::Load(file, error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The last case left a link to /dev/zero, and the stream below would write through it instead
    // of creating a regular file.
    fs::remove_all(file);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Load opens it.
    std::ofstream(file) << "[ads]\nvideo_seconds = 7\n";
    std::string error;
    const auto loaded = Settings::Load(file, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->ads.videoSeconds, 7);
}

// A value out of its range takes its default, with a warning that names the key and not the value.
TEST_F(SettingsTest, EveryValueIsRangeCheckedByKey) {
    // The reference values come from a default-built Settings, so changing a default needs no edit
    // here. The lambdas hold it by reference, so it must outlive the table.
    const Settings defaults;
    // The rows cover several kinds of refusal: numbers outside the range, including nan, which
    // compares false with both bounds; addresses with a wrong scheme, no host, a blank or no final
    // slash; codes with characters that would alter an address; control characters in texts;
    // values of the wrong type, such as 8642 for an address or 1 for a switch; and a misspelt key,
    // pickup_symbol, which must be reported and must not set pickup_symbols.
    const struct {
        const char* toml;
        const char* key;
        std::function<bool(const Settings&)> atDefault;
    } cases[] = {
        {"[ads]\nvideo_seconds = -5", "ads.video_seconds",
         [&](const Settings& s) { return s.ads.videoSeconds == defaults.ads.videoSeconds; }},
        {"[ads]\nvideo_seconds = nan", "ads.video_seconds",
         [&](const Settings& s) { return s.ads.videoSeconds == defaults.ads.videoSeconds; }},
        {"[ads]\nvideo_seconds = inf", "ads.video_seconds",
         [&](const Settings& s) { return s.ads.videoSeconds == defaults.ads.videoSeconds; }},
        {"[ads]\nvideo_seconds = 0", "ads.video_seconds",
         [&](const Settings& s) { return s.ads.videoSeconds == defaults.ads.videoSeconds; }},
        {"[ads]\nvideo_seconds = 1e9", "ads.video_seconds",
         [&](const Settings& s) { return s.ads.videoSeconds == defaults.ads.videoSeconds; }},
        {"[leaderboard]\nbase_url = \"file:///etc/passwd\"", "leaderboard.base_url",
         [&](const Settings& s) { return s.leaderboard.baseUrl == defaults.leaderboard.baseUrl; }},
        {"[leaderboard]\nbase_url = \"gopher://h/lb/\"", "leaderboard.base_url",
         [&](const Settings& s) { return s.leaderboard.baseUrl == defaults.leaderboard.baseUrl; }},
        {"[leaderboard]\nbase_url = \"http:///lb/\"", "leaderboard.base_url",
         [&](const Settings& s) { return s.leaderboard.baseUrl == defaults.leaderboard.baseUrl; }},
        {"[leaderboard]\nbase_url = \"http://a b/lb/\"", "leaderboard.base_url",
         [&](const Settings& s) { return s.leaderboard.baseUrl == defaults.leaderboard.baseUrl; }},
        {"[leaderboard]\nsecure_base_url = \"ftp://h/lb/\"", "leaderboard.secure_base_url",
         [&](const Settings& s) { return s.leaderboard.secureBaseUrl == defaults.leaderboard.secureBaseUrl; }},
        {"[leaderboard]\npublic_code = \"ab/../cd\"", "leaderboard.public_code",
         [](const Settings& s) { return s.leaderboard.publicCode.empty(); }},
        {"[leaderboard]\nprivate_code = \"x?y=1\"", "leaderboard.private_code",
         [](const Settings& s) { return s.leaderboard.privateCode.empty(); }},
        {"[leaderboard]\nca_file = \"/nonexistent/ca.pem\"", "leaderboard.ca_file",
         [](const Settings& s) { return s.leaderboard.caFile.empty(); }},
        {"[leaderboard]\nca_file = \"/tmp\"", "leaderboard.ca_file",
         [](const Settings& s) { return s.leaderboard.caFile.empty(); }},
        {"[leaderboard]\nverified_url = \"ftp://h/verified/v1/\"", "leaderboard.verified_url",
         [](const Settings& s) { return s.leaderboard.verifiedUrl.empty(); }},
        {"[leaderboard]\nverified_url = \"http://h/verified/v1\"", "leaderboard.verified_url",
         [](const Settings& s) { return s.leaderboard.verifiedUrl.empty(); }},
        {"[leaderboard]\nverified_url = \"https://h/a b/\"", "leaderboard.verified_url",
         [](const Settings& s) { return s.leaderboard.verifiedUrl.empty(); }},
        {"[leaderboard]\nverified_url = 8642", "leaderboard.verified_url",
         [](const Settings& s) { return s.leaderboard.verifiedUrl.empty(); }},
        {"[ads]\nbanner_id = \"a\\nb\"", "ads.banner_id", [](const Settings& s) { return s.ads.bannerId.empty(); }},
        {"[credits]\nmusic_link = \"a\\tb\"", "credits.music_link",
         [](const Settings& s) { return s.credits.musicLink.empty(); }},
        {"[credits]\nemail = \"a\\u0007b\"", "credits.email",
         [](const Settings& s) { return s.credits.email.empty(); }},
        {"[accessibility]\npickup_symbols = \"yes\"", "accessibility.pickup_symbols",
         [](const Settings& s) { return !s.accessibility.pickupSymbols; }},
        {"[accessibility]\npickup_symbols = 1", "accessibility.pickup_symbols",
         [](const Settings& s) { return !s.accessibility.pickupSymbols; }},
        {"[accessibility]\npickup_symbol = true", "accessibility.pickup_symbol",
         [](const Settings& s) { return !s.accessibility.pickupSymbols; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toml);
        // Made anew for each row and before the parse, so it holds the messages of this text
        // alone.
        LogCapture log;
        std::string error;
        bool ok = false;
        const Settings s = Settings::FromString(c.toml, error, ok);
        // A refused value is not a parse failure: ok must still be true.
        ASSERT_TRUE(ok) << error;
        EXPECT_TRUE(c.atDefault(s));
        // Stops the test unless there is exactly one message, which also makes messages[0] below
        // valid.
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find(c.key), std::string::npos) << log.messages[0];
        // These two fragments come from the values of the base_url and private_code rows.
        // Addresses and codes may be private, so the warning must not quote them.
        EXPECT_EQ(log.messages[0].find("passwd"), std::string::npos) << log.messages[0];
        EXPECT_EQ(log.messages[0].find("x?y"), std::string::npos) << log.messages[0];
    }
}

// The counterpart of the table above: a text with acceptable values must pass without a warning,
// so a check that is too strict fails here.
TEST_F(SettingsTest, ValuesInRangeAreKeptWithoutAWord) {
    // Some values sit close to a limit: video_seconds = 1 is accepted where 0 is refused, and the
    // scheme in capitals is accepted and kept as written.
    const std::string toml =
        "[leaderboard]\nbase_url = \"HTTP://127.0.0.1:8787/lb/\"\nsecure_base_url = \"https://lb.example/lb/\"\n"
        "public_code = \"0123456789abcdef01234567\"\nprivate_code = \"AbCdEfGhIjKlMnOpQrStUvWxYz0123456789abcdefgh\"\n"
        "verified_url = \"https://lb.example/verified/v1/\"\n"
        "[ads]\nvideo_seconds = 1\nbanner_id = \"ca-app-pub-0000000000000000/9000000001\"\n"
        "[credits]\nemail = \"me@example.org\"\nmusic_link = \"https://example.org/music\"\n"
        "[accessibility]\npickup_symbols = true\n";
    LogCapture log;
    std::string error;
    bool ok = false;
    const Settings s = Settings::FromString(toml, error, ok);
    ASSERT_TRUE(ok) << error;
    // The streamed message is evaluated only on failure, when the list has at least one entry, so
    // front() is not called on an empty list.
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();
    EXPECT_EQ(s.leaderboard.baseUrl, "HTTP://127.0.0.1:8787/lb/");
    EXPECT_EQ(s.leaderboard.publicCode, "0123456789abcdef01234567");
    EXPECT_EQ(s.leaderboard.verifiedUrl, "https://lb.example/verified/v1/");
    EXPECT_EQ(Settings().leaderboard.verifiedUrl, "") << "derived from the base address by default";
    EXPECT_EQ(s.ads.videoSeconds, 1);
    EXPECT_EQ(s.ads.bannerId, "ca-app-pub-0000000000000000/9000000001");
    EXPECT_EQ(s.credits.musicLink, "https://example.org/music");
    EXPECT_TRUE(s.accessibility.pickupSymbols);
    EXPECT_FALSE(Settings().accessibility.pickupSymbols) << "the colours alone by default";
}

}  // namespace
