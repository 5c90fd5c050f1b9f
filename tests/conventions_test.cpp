// Desktop conventions: the language from the locale variables, the XDG base folders, the state
// files taken over from the data folder, the command line's exit statuses and the log level.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppOptions.h"
#include "app/host/WindowPrefs.h"
#include "app/host/Windowed.h"
#include "app/runtime/StateFiles.h"
#include "platform/Facades.h"
#include "platform/app/Locale.h"
#include "platform/app/XdgDirs.h"
#include "platform/prefs/PrefsStore.h"

namespace {

using Env = std::map<std::string, std::string>;

// The returned function keeps a reference to `env` and hands out pointers into its strings, so the
// map must outlive it; a temporary map would leave both dangling. An absent name gives null, while
// a variable set to nothing gives an empty string, and the callers' tables use both cases.
rg::EnvLookup LookupIn(const Env& env) {
    return [&env](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

// The locale is the first non-empty value of LC_ALL, LC_MESSAGES and LANG. If it is C or POSIX the
// answer is English at once; otherwise the LANGUAGE list is tried in order, then the locale. For
// "fr_FR:de:ca" with a Spanish LANG, fr and de are passed over and ca wins. An unsupported LC_ALL
// does not fall through to LC_MESSAGES, so French over Spanish gives no language. Country, charset
// and modifier are dropped, and case does not matter.
TEST(LanguageFromEnvironmentTest, FirstSupportedLanguageOfTheVariablesInOrderAndCMeansEnglish) {
    const struct {
        Env env;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{{"LANG", "ca_ES.UTF-8"}}, "ca"},
        {{{"LANG", "C"}}, "en"},
        {{{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "es"},
        {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "es_ES"}, {"LC_ALL", "ca_ES@valencia"}}, "ca"},
        {{{"LANGUAGE", "es:en"}, {"LANG", "ca_ES.UTF-8"}}, "es"},
        {{{"LANGUAGE", "fr_FR:de:ca"}, {"LANG", "es_ES.UTF-8"}}, "ca"},      // the list before the rest
        {{{"LANGUAGE", "fr:de"}, {"LANG", "es_ES.UTF-8"}}, "es"},            // none of the list is ours
        {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "ES_es.utf8"}}, "es"},  // empty values skipped
        {{{"LANGUAGE", "pt_BR::"}, {"LANG", "fr_FR.UTF-8"}}, ""},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ca_ES.UTF-8"}}, "en"},
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, ""},  // LC_ALL overrides the rest
        // The C locale is untranslated, whatever LANGUAGE and the other variables say.
        {{{"LC_ALL", "C"}, {"LANG", "es_ES.UTF-8"}}, "en"},
        {{{"LC_ALL", "POSIX"}, {"LANGUAGE", "ca"}}, "en"},
        {{{"LC_MESSAGES", "C.UTF-8"}, {"LANGUAGE", "es"}, {"LANG", "ca_ES.UTF-8"}}, "en"},
        {{{"LANGUAGE", "es"}}, "es"},  // no locale set: the list still counts
    };
    for (const auto& c : cases) {
        std::string described;
        // The rows carry no label, so the variables themselves are joined to name the failing one.
        for (const auto& [k, v] : c.env) described += k + "=" + v + " ";
        EXPECT_EQ(rg::LanguageFromEnvironment(LookupIn(c.env)), c.expected) << described;
    }
}

// A variable counts only when it holds an absolute path. "conf", "./data" and "~/.cache" all lack
// the leading slash, the last because nothing expands the tilde here, so the folder below HOME is
// used instead.
TEST(XdgBaseDirTest, RelativeOrEmptyVariablesAreIgnored) {
    const struct {
        rg::XdgKind kind;
        Env env;
        std::string expected;
    } cases[] = {
        {rg::XdgKind::Config, {{"HOME", "/home/p"}}, "/home/p/.config"},
        {rg::XdgKind::Config, {{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", "/x/conf"}}, "/x/conf"},
        {rg::XdgKind::Config, {{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", "conf"}}, "/home/p/.config"},
        {rg::XdgKind::Config, {{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", ""}}, "/home/p/.config"},
        {rg::XdgKind::Data, {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "./data"}}, "/home/p/.local/share"},
        {rg::XdgKind::Data, {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/d"}}, "/d"},
        {rg::XdgKind::Cache, {{"HOME", "/home/p"}, {"XDG_CACHE_HOME", "~/.cache"}}, "/home/p/.cache"},
        {rg::XdgKind::Cache, {{"HOME", "/home/p"}, {"XDG_CACHE_HOME", "/c"}}, "/c"},
        {rg::XdgKind::State, {{"HOME", "/home/p"}}, "/home/p/.local/state"},
        {rg::XdgKind::State, {{"HOME", "/home/p"}, {"XDG_STATE_HOME", "/s"}}, "/s"},
        {rg::XdgKind::State, {{"HOME", "/home/p"}, {"XDG_STATE_HOME", "state"}}, "/home/p/.local/state"},
    };
    for (const auto& c : cases) {
        std::string described;
        for (const auto& [k, v] : c.env) described += k + "=" + v + " ";
        EXPECT_EQ(rg::XdgBaseDir(c.kind, LookupIn(c.env)), std::filesystem::path(c.expected)) << described;
    }
}

// What an older game kept in the data folder moves to the state folder once, and never over
// what is already there.
TEST(StateFilesTest, TheOldFileMovesOnceAndNeverOverANewOne) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "rollguard-state-move";
    // The folder has a fixed name, and files left by an earlier run would turn the rows marked
    // absent into present ones.
    std::filesystem::remove_all(dir);
    const struct {
        const char* label;
        const char* old;    // null: absent
        const char* fresh;  // null: absent
        bool moved;
        const char* after;  // what the new place holds after
    } cases[] = {
        {"only the old one", "old game", nullptr, true, "old game"},
        {"both", "old game", "new game", false, "new game"},
        {"only the new one", nullptr, "new game", false, "new game"},
        {"neither", nullptr, nullptr, false, nullptr},
    };
    for (const auto& c : cases) {
        // The label is part of the path, so each row works in its own folders and no result
        // carries over to the next.
        const std::filesystem::path from = dir / c.label / "data" / "last-game.rgr";
        // The new place's folder is made only for rows that start with a file in it. For "only the
        // old one" the move succeeds although nothing here created state/rollguard, so MoveOnce
        // has to see to that.
        const std::filesystem::path to = dir / c.label / "state" / "rollguard" / "last-game.rgr";
        std::filesystem::create_directories(from.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the move looks at it.
        if (c.old) std::ofstream(from) << c.old;
        if (c.fresh) {
            std::filesystem::create_directories(to.parent_path());
            std::ofstream(to) << c.fresh;
        }
        EXPECT_EQ(StateFiles::MoveOnce(from, to), c.moved) << c.label;
        std::ifstream in(to);
        // The extra parentheses around the first iterator keep this from being read as a function
        // declaration. A file that does not exist yields an empty string, which is what the
        // "neither" row expects.
        const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(held, c.after ? c.after : "") << c.label;
        // The old file may remain only where it existed and was not moved, which is the "both"
        // row: a refused move must not delete it.
        EXPECT_EQ(std::filesystem::exists(from), c.old && !c.moved) << c.label;
    }
}

TEST(StateFilesTest, TheWindowKeysLeaveThePrefsForAnEmptyStateStore) {
    rg::PrefsStore prefs, state;
    prefs.SetString("NomUsuari", "Anna");
    WindowPrefs::Remember(prefs, {{400, 700}, true});
    StateFiles::TakeWindowKeys(prefs, state);
    EXPECT_EQ(WindowPrefs::RememberedSize(state), (rg::WindowSize{400, 700}));
    EXPECT_TRUE(WindowPrefs::RememberedFullscreen(state));
    // Comparing the whole dump shows that the window keys were removed from the prefs and not
    // merely copied.
    EXPECT_EQ(prefs.Dump(), (nlohmann::json{{"NomUsuari", "Anna"}})) << "the rest of the prefs stays";

    // A state store that has the window's size already keeps it.
    rg::PrefsStore older;
    WindowPrefs::Remember(older, {{300, 600}, false});
    // The state store already holds 400 x 700, so nothing is taken: it keeps its size, and the
    // other store keeps its 300 x 600 too.
    StateFiles::TakeWindowKeys(older, state);
    EXPECT_EQ(WindowPrefs::RememberedSize(state), (rg::WindowSize{400, 700}));
    EXPECT_EQ(WindowPrefs::RememberedSize(older), (rg::WindowSize{300, 600}));
}

// Reads a file of the source tree through the path the build defines. A file that cannot be opened
// gives an empty string and no error, so callers have to check for that.
std::string SourceFile(const std::string& relative) {
    std::ifstream in(std::string(ROLLGUARD_SOURCE_DIR) + "/" + relative);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A desktop shell ties the window to the entry's icon by the window's class (X11) or app id
// (Wayland): the window's class is the desktop id, which the entry names as StartupWMClass and
// the metainfo as its id; the metainfo declares the advertising.
TEST(DesktopIdentityTest, TheWindowClassTheDesktopEntryAndTheMetainfoAgree) {
    const std::string id = kDesktopId;
    const std::string entry = SourceFile("packaging/" + id + ".desktop");
    ASSERT_FALSE(entry.empty()) << "no packaging/" << id << ".desktop";
    // The line breaks on both sides make the search match a whole line; an id that merely begins
    // with this one would not pass.
    EXPECT_NE(entry.find("\nStartupWMClass=" + id + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=" + id + "\n"), std::string::npos) << entry;
    const std::string metainfo = SourceFile("packaging/" + id + ".metainfo.xml");
    // This search also fails when the metainfo could not be read, which matters because the search
    // for a screenshot at the end would pass on empty text.
    EXPECT_NE(metainfo.find("<id>" + id + "</id>"), std::string::npos);
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"), std::string::npos);
    EXPECT_NE(metainfo.find("<content_attribute id=\"money-advertising\">"), std::string::npos);
    // The project has no address of its own to serve screenshots from (example.org is no one's).
    EXPECT_EQ(metainfo.find("<screenshot"), std::string::npos);
}

TEST(LogLevelTest, NamesReadBackAndMinimumLevelFilters) {
    // Each level's name must parse back to the same level, so the two functions cannot drift
    // apart.
    for (const rg::LogLevel level :
         {rg::LogLevel::Error, rg::LogLevel::Warning, rg::LogLevel::Info, rg::LogLevel::Debug})
        EXPECT_EQ(rg::Log::ParseLevel(rg::Log::LevelName(level)), level);
    EXPECT_EQ(rg::Log::ParseLevel("DEBUG"), rg::LogLevel::Debug);
    // Parsing ignores case but does not trim: "info " with its trailing space is refused, and so
    // is a number.
    for (const char* bad : {"", "verbose", "info ", "2"}) EXPECT_EQ(rg::Log::ParseLevel(bad), std::nullopt) << bad;

    std::vector<rg::LogLevel> seen;
    // The sink and the minimum level are shared by the whole process, and the sink refers to the
    // local `seen`. Both are therefore saved here and put back at the end of the test.
    rg::Log::Sink previous = rg::Log::SetSink([&](rg::LogLevel level, std::string_view) { seen.push_back(level); });
    const rg::LogLevel before = rg::Log::MinimumLevel();
    auto writeAll = [] {
        rg::Log::Error("e");
        rg::Log::Warning("w");
        rg::Log::Info("i");
        rg::Log::Debug("d");
    };
    // Filtering happens before the sink: of the four messages only Error and Warning arrive, while
    // Debug as the minimum lets all four through.
    rg::Log::SetMinimumLevel(rg::LogLevel::Warning);
    writeAll();
    EXPECT_EQ(seen, (std::vector{rg::LogLevel::Error, rg::LogLevel::Warning}));
    seen.clear();
    rg::Log::SetMinimumLevel(rg::LogLevel::Debug);
    writeAll();
    EXPECT_EQ(seen.size(), 4u);
    rg::Log::SetMinimumLevel(before);
    rg::Log::SetSink(std::move(previous));
}

// Takes ROLLGUARD_LOG out of the environment for each test and restores it afterwards, so the
// value in the shell that starts the tests cannot change a result.
class AppOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* value = std::getenv("ROLLGUARD_LOG");
        // The text is copied because the pointer from getenv may no longer be valid once the
        // variable is changed. The optional keeps an unset variable apart from one set to an empty
        // value.
        saved_ = value ? std::optional<std::string>(value) : std::nullopt;
        ::unsetenv("ROLLGUARD_LOG");
    }
    void TearDown() override {
        if (saved_) ::setenv("ROLLGUARD_LOG", saved_->c_str(), 1);
        else ::unsetenv("ROLLGUARD_LOG");
    }
    // Runs the parser as main would. No value means that the program goes on; a number is the
    // status to exit with. Streams and options are reset first, so one test can parse many rows
    // without the messages or flags of the row before.
    std::optional<int> Parse(std::vector<const char*> args) {
        // The first argument is the program's name by convention; without it the parser would take
        // the first option for that name.
        args.insert(args.begin(), "rollguard");
        out.str("");
        err.str("");
        options = AppOptions{};
        return ParseAppOptions(static_cast<int>(args.size()), args.data(), options, out, err);
    }
    AppOptions options;
    std::ostringstream out, err;

private:
    std::optional<std::string> saved_;
};

// Three outcomes are told apart: carry on, stop with 0 after help or version, stop with 2 after a
// usage error. Some rows fail on their own value, others only in combination: "--daily" alone is
// accepted, but not together with "--mode joc".
TEST_F(AppOptionsTest, UsageErrorsExitTwoWithAMessageAndHelpOrVersionExitZero) {
    const struct {
        std::vector<const char*> args;
        std::optional<int> status;
    } cases[] = {
        {{}, std::nullopt},
        {{"--headless", "--seed", "3", "--lang", "ca"}, std::nullopt},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--no-such-option"}, 2},
        {{"--lang", "fr"}, 2},                            // not one of the choices
        {{"--mode", "jocs"}, 2},                          // not one of the choices
        {{"--seed", "many"}, 2},                          // not a number
        {{"--fps", "-5"}, 2},                             // out of range
        {{"--seed"}, 2},                                  // missing value
        {{"--verbose", "--quiet"}, 2},                    // mutually exclusive
        {{"--replay", "r.rgr", "--script", "s.txt"}, 2},  // a replay brings its own input
        {{"stray"}, 2},                                   // positional argument
        {{"--local-service-error", "busy"}, std::nullopt},
        {{"--local-service-error", "gone"}, 2},  // not one of the choices
        {{"--daily"}, std::nullopt},
        {{"--daily", "--mode", "joc"}, 2},  // the day's game starts from the menu
    };
    for (const auto& c : cases) {
        std::string described;
        for (const char* a : c.args) described += std::string(a) + " ";
        EXPECT_EQ(Parse(c.args), c.status) << described;
        // Usage errors are explained on the error stream and help or version go to the output
        // stream, so each is looked for in its own place.
        if (c.status == 2) {
            EXPECT_FALSE(err.str().empty()) << described;
        }
        if (c.status == 0) {
            EXPECT_FALSE(out.str().empty()) << described;
        }
    }
    // Parses once more because the loop's last row has cleared the streams; the help text must
    // mention the environment variable.
    EXPECT_NE(Parse({"--help"}), std::nullopt);
    EXPECT_NE(out.str().find("ROLLGUARD_LOG"), std::string::npos);
}

// A flag comes first, then ROLLGUARD_LOG, then Info. With "error" in the environment and "-v" on
// the command line the level is Debug.
TEST_F(AppOptionsTest, LogLevelFromFlagsThenEnvironment) {
    const struct {
        const char* env;  // null: unset
        std::vector<const char*> args;
        rg::LogLevel expected;
        bool warned;
    } cases[] = {
        {nullptr, {}, rg::LogLevel::Info, false},
        {nullptr, {"--verbose"}, rg::LogLevel::Debug, false},
        {nullptr, {"-q"}, rg::LogLevel::Error, false},
        {"warning", {}, rg::LogLevel::Warning, false},
        {"Debug", {}, rg::LogLevel::Debug, false},
        {"error", {"-v"}, rg::LogLevel::Debug, false},  // the flag wins
        {"debug", {"--quiet"}, rg::LogLevel::Error, false},
        {"loud", {}, rg::LogLevel::Info, true},  // not a level: said, and the default kept
    };
    for (const auto& c : cases) {
        // Set before parsing, since the parser reads the variable while it runs. Unsetting it in
        // the other case stops the value of the previous row from leaking into this one.
        if (c.env) ::setenv("ROLLGUARD_LOG", c.env, 1);
        else ::unsetenv("ROLLGUARD_LOG");
        // Even the unusable value "loud" must not end the program: parsing carries on and the
        // level stays at Info.
        ASSERT_EQ(Parse(c.args), std::nullopt) << (c.env ? c.env : "unset");
        EXPECT_EQ(options.logLevel, c.expected) << (c.env ? c.env : "unset");
        // Checked in both directions: the variable is named on the error stream for the unusable
        // value and for no other row.
        EXPECT_EQ(err.str().find("ROLLGUARD_LOG") != std::string::npos, c.warned) << (c.env ? c.env : "unset");
    }
}

}  // namespace
