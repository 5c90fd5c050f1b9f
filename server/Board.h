#pragma once
// The rendered list and the single writer. Fetches read the cached text once every add received
// before them is in it; adds queue up for the writer thread, which commits every queued add in one
// transaction, renders the list once and only then answers each of them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Store.h"

namespace lbserver {

// "M/D/YYYY h:mm:ss AM" in UTC.
std::string FormatRowDate(std::int64_t unixSeconds);

class Board {
public:
    using Text = std::shared_ptr<const std::string>;

    // Renders the current list; throws std::runtime_error when the store cannot be read.
    Board(Store& store, int maxRows);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Waits while adds received before the call are still being committed.
    Text List() const;

    // Blocks until the add is committed; the list after it, or null when the store failed.
    Text Add(std::string name, int score);

    // Answers what is queued and ends the writer; later adds fail.
    void Stop();

private:
    struct Pending {
        Entry entry;
        std::promise<Text> answer;
    };

    void WriterLoop();
    Text Render(std::string& error);

    Store& store;
    const int maxRows;

    mutable std::mutex listMutex;
    Text list;

    mutable std::mutex queueMutex;
    std::condition_variable queueChanged;
    mutable std::condition_variable committedChanged;
    std::deque<Pending> queue;
    std::uint64_t received = 0;   // adds queued so far
    std::uint64_t committed = 0;  // of those, the ones answered (in queue order)
    bool stopping = false;
    std::thread writer;
};

}  // namespace lbserver
