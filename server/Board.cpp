#include "Board.h"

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
}  // namespace

std::string FormatRowDate(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%04d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, hour12,
                  tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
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
    const bool fresh = RefreshIfChanged();
    std::lock_guard lock(listMutex);
    return View{fresh ? list : nullptr, codes};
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
                    std::fprintf(stderr, "rollguard-leaderboard: store error: %s\n", error.c_str());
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
        std::fprintf(stderr, "rollguard-leaderboard: store error: %s\n", e.what());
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
            // Rendered under the list's lock, so a fetch that read someone else's newer commit
            // meanwhile cannot be overwritten by this older rendering.
            std::lock_guard lock(listMutex);
            updated = Render(error);
            if (updated) list = updated;
        }
        if (!updated) std::fprintf(stderr, "rollguard-leaderboard: store error: %s\n", error.c_str());
        {
            std::lock_guard lock(queueMutex);
            committed.fetch_add(batch.size());
        }
        committedChanged.notify_all();
        for (Pending& pending : batch) pending.done(updated);
    }
}

Board::Text Board::Render(std::string& error) {
    const std::vector<Entry> top = store.Top(maxRows, error);
    if (!error.empty()) return nullptr;
    std::vector<lbproto::Score> rows;
    rows.reserve(top.size());
    for (const Entry& entry : top) {
        rows.push_back(lbproto::Score{entry.name, entry.score, entry.score / 1000, "", FormatRowDate(entry.addedUnix)});
    }
    return std::make_shared<const std::string>(lbproto::FormatRows(rows));
}

}  // namespace lbserver
