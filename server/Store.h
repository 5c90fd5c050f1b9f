#pragma once
// The board in SQLite: one row per name holding that name's best score, and the two codes.
// Every write is one durable transaction (WAL, synchronous=FULL) before it is acknowledged.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Codes.h"

struct sqlite3;

namespace lbserver {

struct Entry {
    std::string name;
    int score = 0;               // Milliseconds, 0..INT32_MAX.
    std::int64_t addedUnix = 0;  // Seconds since the Unix epoch, UTC.
};

class Store {
public:
    // Opens or creates the database; a new one gets fresh random codes. Throws std::runtime_error.
    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const Codes& GetCodes() const { return codes; }

    // Applies every entry in one transaction; false (and nothing applied) when it fails.
    bool Add(std::span<const Entry> entries, std::string& error);

    // Best rows first: score descending, then the earlier entry, then the name.
    std::vector<Entry> Top(int maxRows, std::string& error);

private:
    void Exec(const char* sql);
    void LoadOrCreateCodes();

    sqlite3* db = nullptr;
    Codes codes;
};

}  // namespace lbserver
