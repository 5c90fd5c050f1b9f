#pragma once
// The rendered list and the single writer. Fetches read the cached text once every add received
// before them is in it; adds queue up for the writer thread, which commits every queued add in one
// transaction, applies them to the rows it holds in memory (the store's own rule: each name's best,
// in the store's order) and only then answers each of them, without reading the list back. A
// commit made by anyone else (an admin command, another instance) is noticed by the store's change
// stamp, looked at before a fetch is served and before the writer checks a batch's write codes
// (unless a look began within the last 100 microseconds), and as of each of the writer's commits;
// the list and codes are then read again. No add waits on the store outside the writer.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "BoardStore.h"
#include "ServiceLog.h"

namespace lbserver {

// "M/D/YYYY h:mm:ss AM" in UTC.
std::string FormatRowDate(std::int64_t unixSeconds);

class Board {
public:
    using Text = std::shared_ptr<const std::string>;

    // Renders the current list; throws std::runtime_error when the store cannot be read.
    // maxStoredRows > 0 keeps only that many best rows in the store.
    Board(BoardStore& store, int maxRows, int maxStoredRows = 0);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    struct View {
        Text list;  // Null when the store changed under us and cannot be read.
        Codes codes;
    };

    // The list and codes once the adds received before the call are committed and any change made
    // by someone else is read.
    View Current();
    // The same without blocking: `done` gets the view at once on this thread when no add is
    // pending, else on the writer's thread once the adds received before the call are committed.
    void Current(std::function<void(View)> done);
    // The view when no add is pending (as Current would give it at once), else nothing.
    std::optional<View> CurrentIfSettled();

    // The codes, once any change made by someone else is read; pending adds are not waited for.
    Codes CurrentCodes();

    // The codes as last read, without looking at the store.
    Codes LastCodes();

    // What an add came to.
    struct Added {
        Text list;               // The list after the commit; null when the add was not committed.
        bool wrongCode = false;  // Not committed: the write code was not the board's at the commit.
    };

    // Blocks until the add is committed; the list after it, or null when the store failed.
    Text Add(std::string name, int score);
    // Queues the add and returns; `done` gets what came of it on the writer's thread (or at once, on
    // this one, when the board is stopping). The writer checks `writeCode` against the codes as they
    // stand when the batch is committed, someone else's change read first.
    void Add(std::string writeCode, std::string name, int score, std::function<void(Added)> done);

    // Whether the last commit of adds failed (a full disk, a store gone read-only).
    bool WritesFailing() const { return writesFailing_; }

    // Answers what is queued and ends the writer; later adds fail.
    void Stop();

private:
    struct Pending {
        Entry entry;
        std::optional<std::string> writeCode;  // None: an add of this process's own, not checked.
        std::function<void(Added)> done;
    };

    struct Waiter {
        std::uint64_t until;  // Answered once this many adds are committed.
        std::function<void(View)> done;
    };

    void Queue(std::string name, int score, std::optional<std::string> writeCode, std::function<void(Added)> done);
    void WriterLoop();
    // Commits the adds of `batch` whose write code holds and answers every one of them.
    void CommitAndAnswer(std::vector<Pending>& batch);
    View Now();
    // Calls the waiters whose adds are all committed.
    void AnswerWaiters();
    // Reads the best rows from the store and renders them; throws when the store cannot be read.
    Text Render();
    // The list once `entries` are committed with the store's change stamp `stamp` as of that commit;
    // reads the store again only when someone else committed.
    Text ListAfterCommit(const std::vector<Entry>& entries, std::uint64_t stamp);
    // Applies committed entries to `top` as the store applied them, then renders it.
    Text ApplyCommitted(const std::vector<Entry>& entries);
    Text RenderTop();
    // Reads the list and codes again when someone else has committed; false when that fails.
    bool RefreshIfChanged();

    BoardStore& store_;
    const int maxRows_;
    const int maxStoredRows_;

    struct Row {
        Entry entry;
        std::string line;  // The entry's line with its newline; empty until rendered.
    };

    std::mutex listMutex_;  // Also guards top.
    Text list_;
    std::vector<Row> top_;  // What `list` shows, best first.
    Codes codes_;
    std::atomic<std::uint64_t> seenStamp_ = 0;  // Written under listMutex.
    std::atomic<std::int64_t> checkedAt_ = 0;   // Steady nanoseconds when the last applied look began.
    std::mutex lookMutex_;                      // Held by a fetch while it looks at the change stamp.

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::condition_variable committedChanged_;
    std::deque<Pending> queue_;
    std::deque<Waiter> waiters_;  // In the order they came, so `until` never decreases.
    // Written under queueMutex; read without it when nothing is pending.
    std::atomic<std::uint64_t> received_ = 0;   // adds queued so far
    std::atomic<std::uint64_t> committed_ = 0;  // of those, the ones answered (in queue order)
    bool stopping_ = false;
    std::atomic<bool> writesFailing_ = false;
    ThrottledLog failedAdds_;  // A full disk fails every add: logged once a second with a count.
    std::thread writer_;
};

}  // namespace lbserver
