/*
 * Runs one operator command on an existing score board and turns its outcome into a process exit
 * status. RunAdmin declares the options and subcommands, parses the arguments, and only then opens
 * the store, so a usage mistake never reaches the board. The chosen branch works through that one
 * store, directly or by a small helper above it. Results go to standard output and failures to
 * standard error, and store errors travel as exceptions to a single handler at the end.
 */
#include "Admin.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "Board.h"
#include "BoardStore.h"
#include "ClientSettings.h"
#include "Tickets.h"
#include "UsageExit.h"
#include "VerifiedStore.h"

namespace lbserver {

namespace {

// The limit 1 << 30 (1,073,741,824) stands for every row. IsoDate takes milliseconds while
// addedUnix holds seconds, hence the factor of 1000: 5 seconds is passed as 5000.
void PrintList(BoardStore& store) {
    const std::vector<Entry> rows = store.Top(1 << 30);
    int rank = 0;
    for (const Entry& row : rows) {
        std::printf("%d\t%s\t%d\t%s\n", ++rank, row.name.c_str(), row.score, IsoDate(row.addedUnix * 1000).c_str());
    }
}

// Unlike the plain list, addedMs is already in milliseconds and goes to IsoDate unscaled.
void PrintVerified(BoardStore& store) {
    const std::unique_ptr<VerifiedStore> verified = store.OpenVerifiedStore();
    int place = 0;
    for (const VerifiedEntry& entry : verified->Top(1 << 30)) {
        std::printf("%d\t%s\t%s\t%d\t%s\n", ++place, entry.id.c_str(), entry.name.c_str(), entry.timeMs,
                    IsoDate(entry.addedMs).c_str());
    }
}

void RotateCodes(BoardStore& store, const std::string& settingsPath) {
    ClientSettings settings = ReadClientSettings(settingsPath);  // Read first: a bad file changes nothing.
    const Codes codes = MakeRandomCodes();
    store.SetCodes(codes);
    // Only the two codes are replaced; whatever else the settings hold is handed back as it was
    // read.
    settings.publicCode = codes.readCode;
    settings.privateCode = codes.writeCode;
    WriteClientSettings(settingsPath, settings);
    std::printf("new codes written to %s\n", settingsPath.c_str());
}

// The service makes a board at its first start; admin only looks after one, so a mistyped path
// is an error rather than a new, empty board.
std::unique_ptr<BoardStore> OpenExistingBoard(const std::string& db) {
    // A PostgreSQL URL is no file path, so the existence test applies to SQLite files alone.
    if (!IsPostgresUrl(db) && !std::filesystem::exists(db)) {
        throw std::runtime_error("no board at " + db +
                                 " (admin opens an existing board only; the service makes one "
                                 "at its first start)");
    }
    return OpenBoardStore(db);
}

}  // namespace

int RunAdmin(int argc, char** argv) {
    CLI::App app{"Looks after a board; safe while the service runs on it."};
    app.name(std::string(argv[0]) + " admin");
    std::string db;
    app.add_option("--db", db, "SQLite database file or postgresql:// URL")->required();
    // Exactly one subcommand must be given, so one branch of the chain below matches.
    app.require_subcommand(1);
    CLI::App* list = app.add_subcommand("list", "print every row: rank, name, score (ms), date (ISO 8601, UTC)");
    std::string name;
    CLI::App* remove = app.add_subcommand("remove", "delete one name's row");
    remove->add_option("NAME", name, "the name as stored")->required();
    CLI::App* codes = app.add_subcommand("codes", "print the read and write codes");
    std::string settingsPath;
    CLI::App* rotate = app.add_subcommand("rotate-codes", "replace both codes and update a game settings file");
    rotate->add_option("--client-settings", settingsPath, "the settings file to update")
        ->required()
        ->check(CLI::ExistingFile);
    CLI::App* verifiedList = app.add_subcommand(
        "verified-list", "print every entry of the verified board: place, id, name, time (ms), date");
    std::string entryId;
    CLI::App* verifiedRemove =
        app.add_subcommand("verified-remove", "delete one entry of the verified board, and its replay");
    verifiedRemove->add_option("ID", entryId, "the entry's id (16 hex digits, from verified-list)")->required();
    std::string backupPath;
    CLI::App* backup = app.add_subcommand("backup", "write a consistent private copy (mode 0600)");
    backup->add_option("FILE", backupPath, "the copy to write")->required();
    try {
        // Dropping argv[0] puts "admin" in the program-name slot, which the parser skips: for
        // "prog admin --db b.db list", argc 5 becomes 4 and parsing starts at --db.
        app.parse(argc - 1, argv + 1);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports a request for help as a ParseError, so this path is not always a
        // failure.
        return ExitAfterParseError(app, e);
    }

    ::umask(0077);
    // With the mask 0077 set, a file created with mode 0666 ends up as 0600, which covers anything
    // the store or the settings writer creates from here on.
    try {
        const std::unique_ptr<BoardStore> store = OpenExistingBoard(db);
        if (*list) {
            PrintList(*store);
        } else if (*remove) {
            // A name without a row counts as a failure, so scripts can tell it from a removal by
            // the exit status.
            if (!store->Remove(name)) {
                std::fprintf(stderr, "rollguard-leaderboard admin: no row named '%s'\n", name.c_str());
                return 1;
            }
            std::printf("removed '%s'\n", name.c_str());
        } else if (*codes) {
            const Codes current = store->GetCodes();
            std::printf("read_code = %s\nwrite_code = %s\n", current.readCode.c_str(), current.writeCode.c_str());
        } else if (*rotate) {
            RotateCodes(*store, settingsPath);
        } else if (*verifiedList) {
            PrintVerified(*store);
        } else if (*verifiedRemove) {
            // The temporary verified store lives until the condition has been evaluated, long
            // enough for the removal.
            if (!store->OpenVerifiedStore()->RemoveEntry(entryId)) {
                std::fprintf(stderr, "rollguard-leaderboard admin: no verified entry '%s'\n", entryId.c_str());
                return 1;
            }
            std::printf("removed verified entry %s\n", entryId.c_str());
        } else if (*backup) {
            store->Backup(backupPath);
            std::printf("backup written to %s\n", backupPath.c_str());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rollguard-leaderboard admin: %s\n", e.what());
        return 1;
    }
}

}  // namespace lbserver
