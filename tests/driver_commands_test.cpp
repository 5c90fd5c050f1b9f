// The driver's command table: every command is found by its name, a wrong argument list prints
// the table's usage text with the line number, and the command line's help lists every command.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "GameFixture.h"

namespace {

// Checks the script commands from three sides: lines that must be refused, the command table
// itself, and the help text of the built program. The fixture's tests send single lines through
// RunLine and read the answer from err, which gathers text and so is emptied before each line. The
// help test needs no game and starts the program as a child process. It and the name test walk
// ScriptRunner::Commands(), so a command added to the table is covered without a change here.
class DriverCommands : public GameFixture {};

TEST_F(DriverCommands, BadArgumentsPrintTheTablesUsageAndTheRunGoesOn) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Besides missing, surplus and non-numeric arguments, some lines have the right count and real
    // numbers but a value out of range, such as "dt -1" or column 10 in "tap-cell 10 0". "nan" is
    // refused too.
    const Case cases[] = {
        {"dt", "usage: dt SECONDS"},
        {"dt -1", "usage: dt SECONDS"},
        {"frames 1 2", "usage: frames N"},
        {"frames x", "usage: frames N"},
        {"seconds", "usage: seconds S"},
        {"down 1", "usage: down X Y"},
        {"move 1 y", "usage: move X Y"},
        {"up now", "usage: up"},
        {"wheel 1 2", "usage: wheel X Y DY"},
        {"wheel 1 2 nan", "usage: wheel X Y DY"},
        {"back 1", "usage: back"},
        {"key", "usage: key NAME"},
        {"button a b", "usage: button NAME"},
        {"tap-cell 10 0", "usage: tap-cell C R"},
        {"click", "usage: click NAME"},
        {"type", "usage: type NAME TEXT"},
        {"net-wait 1 2", "usage: net-wait [SECONDS]"},
        {"ball 1 2 3", "usage: ball X Z VX VZ"},
        {"pickup Barreres 1", "usage: pickup KIND X Z"},
        {"ad-finish now", "usage: ad-finish"},
        {"dump all", "usage: dump"},
        {"jump 3", "unknown command 'jump'"},
    };
    Start();
    const nlohmann::json before = State();
    int line = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        err.str("");
        EXPECT_FALSE(runner->RunLine(c.line, line));
        EXPECT_EQ(err.str(), "script line " + std::to_string(line) + ": " + c.message + "\n");
        ++line;
    }
    // The dump holds the frame counter, so equal dumps also rule out a frame that ran unseen.
    EXPECT_EQ(State(), before) << "a refused command changes nothing, and no frame ran";
    EXPECT_TRUE(runner->RunLine("frames 1", line)) << "the run goes on";
    EXPECT_EQ(State()["frame"].get<int>(), before["frame"].get<int>() + 1);
}

TEST_F(DriverCommands, EveryCommandIsKnownByTheNameItsUsageStartsWith) {
    Start();
    for (const ScriptRunner::Command& c : ScriptRunner::Commands()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(c.usage).rfind(c.name, 0), 0u);
        // A negative maxArgs gives no upper bound to compare with, so minArgs is then compared
        // with itself and passes.
        EXPECT_LE(c.minArgs, c.maxArgs < 0 ? c.minArgs : c.maxArgs);
        err.str("");
        // The result is ignored: without arguments a command may run or be refused, and only
        // "unknown command" would be wrong.
        runner->RunLine(c.name, 1);
        EXPECT_EQ(err.str().find("unknown command"), std::string::npos) << err.str();
    }
}

TEST(DriverHelp, TheCommandLineHelpListsEveryScriptCommand) {
    std::string help;
    FILE* pipe = popen((std::string(ROLLGUARD_BIN) + " --help 2>&1").c_str(), "r");
    ASSERT_TRUE(pipe);
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) help.append(buffer.data(), n);
    // Called after reading to the end; 0 means the program exited normally with code 0.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(help.find("--headless"), std::string::npos);
    for (const ScriptRunner::Command& c : ScriptRunner::Commands()) {
        SCOPED_TRACE(c.name);
        // The spaces around the usage keep a short one from matching inside a longer word, as "up"
        // would in "pickup".
        EXPECT_NE(help.find(std::string("  ") + c.usage + " "), std::string::npos) << help;
        EXPECT_NE(help.find(c.help), std::string::npos);
    }
}

}  // namespace
