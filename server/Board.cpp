#include "Board.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "scores/LeaderboardProtocol.h"

namespace lbserver {

namespace {
constexpr size_t kMaxBatch = 512;
// A fetch trusts a look at the store's change stamp begun this recently: asking the store at every
// fetch would make all fetches take turns at it. A change committed elsewhere is seen by every
// fetch that arrives this long after the commit.
constexpr std::chrono::microseconds kStampFreshFor{100};

// The store's order: score descending, then the earlier entry, then the name (byte order).
bool Before(const Entry& a, const Entry& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.addedUnix != b.addedUnix) return a.addedUnix < b.addedUnix;
    return a.name < b.name;
}
}  // namespace

std::string FormatRowDate(std::int64_t unixSeconds) {
    // Calendar arithmetic of its own: the C library's conversion takes a process-wide lock.
    using namespace std::chrono;
    const sys_seconds at{seconds{unixSeconds}};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    const int hour = static_cast<int>(time.hours().count());
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%u/%u/%04d %d:%02d:%02d %s", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()), hour12,
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  hour < 12 ? "AM" : "PM");
    return text;
}

Board::Board(BoardStore& store, int maxRows, int maxStoredRows)
    : store(store), maxRows(maxRows), maxStoredRows(maxStoredRows) {
    seenStamp = store.ChangeStamp();
    codes = store.GetCodes();
    std::string error;
    list = Render(error);
    if (!list) throw std::runtime_error("cannot read the board: " + error);
    writer = std::thread([this] { WriterLoop(); });
}

Board::~Board() { Stop(); }

Board::View Board::Current() {
    if (committed.load() < received.load()) {
        std::unique_lock lock(queueMutex);
        const std::uint64_t wanted = received;
        committedChanged.wait(lock, [&] { return committed >= wanted; });
    }
    return Now();
}

void Board::Current(std::function<void(View)> done) {
    {
        std::lock_guard lock(queueMutex);
        if (committed < received) {
            waiters.push_back(Waiter{received, std::move(done)});
            return;
        }
    }
    done(Now());
}

std::optional<Board::View> Board::CurrentIfSettled() {
    if (committed.load() < received.load()) return std::nullopt;
    return Now();
}

Codes Board::CurrentCodes() {
    RefreshIfChanged();
    return LastCodes();
}

Board::View Board::Now() {
    const bool fresh = RefreshIfChanged();
    std::lock_guard lock(listMutex);
    return View{fresh ? list : nullptr, codes};
}

void Board::AnswerWaiters() {
    std::vector<Waiter> ready;
    {
        std::lock_guard lock(queueMutex);
        while (!waiters.empty() && waiters.front().until <= committed) {
            ready.push_back(std::move(waiters.front()));
            waiters.pop_front();
        }
    }
    if (ready.empty()) return;
    const View view = Now();
    for (Waiter& waiter : ready) waiter.done(view);
}

Codes Board::LastCodes() {
    std::lock_guard lock(listMutex);
    return codes;
}

bool Board::RefreshIfChanged() {
    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    if (started - std::chrono::nanoseconds(checkedAt.load()) < kStampFreshFor) return true;
    try {
        // Asked outside the list's lock, so fetches do not queue behind each other's question.
        if (store.ChangeStamp() != seenStamp) {
            std::lock_guard lock(listMutex);
            const std::uint64_t stamp = store.ChangeStamp();
            if (stamp != seenStamp) {
                std::string error;
                Text updated = Render(error);
                if (!updated) {
                    WriteLog(LogLevel::Error, "store error: " + error);
                    return false;
                }
                codes = store.GetCodes();
                list = std::move(updated);
                seenStamp = stamp;
            }
        }
        // Published once applied: whoever trusts it sees every change committed before `started`.
        std::int64_t previous = checkedAt.load();
        const std::int64_t mine = std::chrono::duration_cast<std::chrono::nanoseconds>(started).count();
        while (previous < mine && !checkedAt.compare_exchange_weak(previous, mine)) {}
        return true;
    } catch (const std::exception& e) {
        WriteLog(LogLevel::Error, std::string("store error: ") + e.what());
        return false;
    }
}

Board::Text Board::Add(std::string name, int score) {
    std::promise<Text> answer;
    std::future<Text> answered = answer.get_future();
    Add(std::move(name), score, [&answer](Text list) { answer.set_value(std::move(list)); });
    return answered.get();
}

void Board::Add(std::string name, int score, std::function<void(Text)> done) {
    const auto now = std::chrono::system_clock::now();
    const std::int64_t unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    bool queued = false;
    {
        std::lock_guard lock(queueMutex);
        if (!stopping) {
            queue.push_back(Pending{Entry{std::move(name), score, unixSeconds}, std::move(done)});
            ++received;
            queued = true;
        }
    }
    if (!queued) return done(nullptr);
    queueChanged.notify_one();
}

void Board::Stop() {
    {
        std::lock_guard lock(queueMutex);
        stopping = true;
    }
    queueChanged.notify_one();
    if (writer.joinable()) writer.join();
}

void Board::WriterLoop() {
    std::vector<Pending> batch;
    std::vector<Entry> entries;
    for (;;) {
        batch.clear();
        {
            std::unique_lock lock(queueMutex);
            queueChanged.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return;
            while (!queue.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(queue.front()));
                queue.pop_front();
            }
        }
        entries.clear();
        for (const Pending& pending : batch) entries.push_back(pending.entry);
        std::string error;
        Text updated;
        if (store.Add(entries, maxStoredRows, error)) {
            // Applied under the list's lock: applying the same entries to a list that a fetch has
            // read again since the commit changes nothing (the store keeps each name's best).
            std::lock_guard lock(listMutex);
            updated = ListAfterCommit(entries, error);
            if (updated) list = updated;
        }
        writesFailing = !updated;
        if (!updated) failedAdds.Report(LogLevel::Error, "store error, adds refused: " + error);
        {
            std::lock_guard lock(queueMutex);
            committed.fetch_add(batch.size());
        }
        committedChanged.notify_all();
        for (Pending& pending : batch) pending.done(updated);
        AnswerWaiters();
    }
}

Board::Text Board::ListAfterCommit(const std::vector<Entry>& entries, std::string& error) {
    try {
        const std::uint64_t stamp = store.ChangeStamp();
        if (stamp == seenStamp) return ApplyCommitted(entries);
        // Someone else committed too: their change is read with ours.
        Text updated = Render(error);
        if (updated) {
            codes = store.GetCodes();
            seenStamp = stamp;
        }
        return updated;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

Board::Text Board::Render(std::string& error) {
    std::vector<Entry> rows = store.Top(maxRows, error);
    if (!error.empty()) return nullptr;
    top = std::move(rows);
    // Rows of names no longer shown are dropped; the others are reused by RenderTop.
    std::unordered_map<std::string, RenderedRow> kept;
    kept.reserve(top.size());
    for (const Entry& entry : top) {
        if (auto found = renderedRows.find(entry.name); found != renderedRows.end())
            kept.emplace(entry.name, std::move(found->second));
    }
    renderedRows = std::move(kept);
    return RenderTop();
}

Board::Text Board::ApplyCommitted(const std::vector<Entry>& entries) {
    // A name outside the list that now ranks inside it had no stored score above the last row's,
    // so the store took the new one: the list alone decides, with no read of the store.
    const auto shown = static_cast<size_t>(maxStoredRows > 0 ? std::min(maxRows, maxStoredRows) : maxRows);
    for (const Entry& entry : entries) {
        const auto same = std::find_if(top.begin(), top.end(), [&](const Entry& e) { return e.name == entry.name; });
        if (same != top.end()) {
            if (entry.score <= same->score) continue;
            top.erase(same);
        } else if (top.size() >= shown && !Before(entry, top.back())) {
            continue;
        }
        top.insert(std::upper_bound(top.begin(), top.end(), entry, Before), entry);
        if (top.size() > shown) {
            renderedRows.erase(top.back().name);
            top.pop_back();
        }
    }
    return RenderTop();
}

Board::Text Board::RenderTop() {
    // A row's text changes only with its score or date: the rows rendered last time are reused.
    auto text = std::make_shared<std::string>();
    if (list) text->reserve(list->size() + 128);
    for (const Entry& entry : top) {
        RenderedRow& row = renderedRows[entry.name];
        if (row.line.empty() || row.score != entry.score || row.addedUnix != entry.addedUnix) {
            row = RenderedRow{entry.score, entry.addedUnix,
                              lbproto::FormatRow(lbproto::Score{entry.name, entry.score, entry.score / 1000, "",
                                                                FormatRowDate(entry.addedUnix)}) +
                                  "\n"};
        }
        *text += row.line;
    }
    return text;
}

}  // namespace lbserver
