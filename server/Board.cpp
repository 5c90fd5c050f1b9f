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
    // floor, unlike a truncating cast, keeps the time of day non-negative for moments before 1970.
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    const int hour = static_cast<int>(time.hours().count());
    // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%u/%u/%04d %d:%02d:%02d %s", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()), hour12,
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  hour < 12 ? "AM" : "PM");
    return text;
}

Board::Board(BoardStore& store, int maxRows, int maxStoredRows)
    : store_(store), maxRows_(maxRows), maxStoredRows_(maxStoredRows) {
    seenStamp_ = store.ChangeStamp();
    codes_ = store.GetCodes();
    try {
        list_ = Render();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("cannot read the board: ") + e.what());
    }
    writer_ = std::thread([this] { WriterLoop(); });
}

Board::~Board() { Stop(); }

Board::View Board::Current() {
    if (committed_.load() < received_.load()) {
        std::unique_lock lock(queueMutex_);
        const std::uint64_t wanted = received_;
        committedChanged_.wait(lock, [&] { return committed_ >= wanted; });
    }
    return Now();
}

void Board::Current(std::function<void(View)> done) {
    {
        std::lock_guard lock(queueMutex_);
        if (committed_ < received_) {
            waiters_.push_back(Waiter{received_, std::move(done)});
            return;
        }
    }
    done(Now());
}

std::optional<Board::View> Board::CurrentIfSettled() {
    if (committed_.load() < received_.load()) return std::nullopt;
    return Now();
}

Codes Board::CurrentCodes() {
    RefreshIfChanged();
    return LastCodes();
}

Board::View Board::Now() {
    const bool fresh = RefreshIfChanged();
    std::lock_guard lock(listMutex_);
    return View{fresh ? list_ : nullptr, codes_};
}

void Board::AnswerWaiters() {
    std::vector<Waiter> ready;
    {
        std::lock_guard lock(queueMutex_);
        while (!waiters_.empty() && waiters_.front().until <= committed_) {
            ready.push_back(std::move(waiters_.front()));
            waiters_.pop_front();
        }
    }
    if (ready.empty()) return;
    const View view = Now();
    for (Waiter& waiter : ready) waiter.done(view);
}

Codes Board::LastCodes() {
    std::lock_guard lock(listMutex_);
    return codes_;
}

bool Board::RefreshIfChanged() {
    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    const auto fresh = [&] { return started - std::chrono::nanoseconds(checkedAt_.load()) < kStampFreshFor; };
    if (fresh()) return true;
    // One look at a time: a fetch that waited for another's look trusts it if it began recently
    // enough, so a burst of fetches asks the store once.
    std::lock_guard look(lookMutex_);
    if (fresh()) return true;
    try {
        // Asked outside the list's lock, so fetches do not queue behind each other's question.
        if (store_.ChangeStamp() != seenStamp_) {
            std::lock_guard lock(listMutex_);
            const std::uint64_t stamp = store_.ChangeStamp();
            if (stamp != seenStamp_) {
                list_ = Render();
                codes_ = store_.GetCodes();
                seenStamp_ = stamp;
            }
        }
        // Published once applied: whoever trusts it sees every change committed before `started`.
        std::int64_t previous = checkedAt_.load();
        const std::int64_t mine = std::chrono::duration_cast<std::chrono::nanoseconds>(started).count();
        while (previous < mine && !checkedAt_.compare_exchange_weak(previous, mine)) {}
        return true;
    } catch (const std::exception& e) {
        WriteLog(LogLevel::Error, std::string("store error: ") + e.what());
        return false;
    }
}

Board::Text Board::Add(std::string name, int score) {
    std::promise<Text> answer;
    std::future<Text> answered = answer.get_future();
    Queue(std::move(name), score, std::nullopt, [&answer](Added added) { answer.set_value(std::move(added.list)); });
    return answered.get();
}

void Board::Add(std::string writeCode, std::string name, int score, std::function<void(Added)> done) {
    Queue(std::move(name), score, std::move(writeCode), std::move(done));
}

void Board::Queue(std::string name, int score, std::optional<std::string> writeCode, std::function<void(Added)> done) {
    const auto now = std::chrono::system_clock::now();
    const std::int64_t unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    bool queued = false;
    {
        std::lock_guard lock(queueMutex_);
        if (!stopping_) {
            queue_.push_back(
                Pending{Entry{std::move(name), score, unixSeconds}, std::move(writeCode), std::move(done)});
            ++received_;
            queued = true;
        }
    }
    if (!queued) return done(Added{});
    queueChanged_.notify_one();
}

void Board::Stop() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_one();
    if (writer_.joinable()) writer_.join();
}

void Board::WriterLoop() {
    std::vector<Pending> batch;
    for (;;) {
        batch.clear();
        {
            std::unique_lock lock(queueMutex_);
            queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            while (!queue_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        CommitAndAnswer(batch);
        AnswerWaiters();
    }
}

void Board::CommitAndAnswer(std::vector<Pending>& batch) {
    // A change made by someone else (new codes above all) is read before the codes are checked.
    RefreshIfChanged();
    const Codes current = LastCodes();
    std::vector<Entry> entries;
    std::vector<bool> wrongCode(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        const Pending& pending = batch[i];
        wrongCode[i] = pending.writeCode && !SameCode(*pending.writeCode, current.writeCode);
        if (!wrongCode[i]) entries.push_back(pending.entry);
    }
    Text updated;
    if (!entries.empty()) {
        try {
            const std::uint64_t stamp = store_.Add(entries, maxStoredRows_);
            // Applied under the list's lock: applying the same entries to a list that a fetch has
            // read again since the commit changes nothing (the store keeps each name's best).
            std::lock_guard lock(listMutex_);
            updated = ListAfterCommit(entries, stamp);
            list_ = updated;
            writesFailing_ = false;
        } catch (const std::exception& e) {
            writesFailing_ = true;
            failedAdds_.Report(LogLevel::Error, std::string("store error, adds refused: ") + e.what());
        }
    }
    {
        std::lock_guard lock(queueMutex_);
        committed_.fetch_add(batch.size());
    }
    committedChanged_.notify_all();
    for (size_t i = 0; i < batch.size(); ++i) {
        batch[i].done(wrongCode[i] ? Added{nullptr, true} : Added{updated, false});
    }
}

Board::Text Board::ListAfterCommit(const std::vector<Entry>& entries, std::uint64_t stamp) {
    if (stamp == seenStamp_) return ApplyCommitted(entries);
    // Someone else committed too: their change is read with ours.
    Text updated = Render();
    codes_ = store_.GetCodes();
    seenStamp_ = stamp;
    return updated;
}

Board::Text Board::Render() {
    std::vector<Entry> rows = store_.Top(maxRows_);
    // The lines of rows whose name, score and date are unchanged are reused by RenderTop.
    std::unordered_map<std::string_view, const Row*> shown;
    shown.reserve(top_.size());
    for (const Row& row : top_) shown.emplace(row.entry.name, &row);
    std::vector<Row> updated;
    updated.reserve(rows.size());
    for (Entry& entry : rows) {
        const auto found = shown.find(entry.name);
        const bool same = found != shown.end() && found->second->entry.score == entry.score &&
                          found->second->entry.addedUnix == entry.addedUnix;
        updated.push_back(Row{std::move(entry), same ? found->second->line : std::string()});
    }
    top_ = std::move(updated);
    return RenderTop();
}

Board::Text Board::ApplyCommitted(const std::vector<Entry>& entries) {
    // A name outside the list that now ranks inside it had no stored score above the last row's,
    // so the store took the new one: the list alone decides, with no read of the store.
    const auto shown = static_cast<size_t>(maxStoredRows_ > 0 ? std::min(maxRows_, maxStoredRows_) : maxRows_);
    const auto rowBefore = [](const Entry& entry, const Row& row) { return Before(entry, row.entry); };
    for (const Entry& entry : entries) {
        const auto same =
            std::find_if(top_.begin(), top_.end(), [&](const Row& row) { return row.entry.name == entry.name; });
        if (same != top_.end()) {
            if (entry.score <= same->entry.score) continue;
            top_.erase(same);
        } else if (top_.size() >= shown && !Before(entry, top_.back().entry)) {
            continue;
        }
        top_.insert(std::upper_bound(top_.begin(), top_.end(), entry, rowBefore), Row{entry, std::string()});
        if (top_.size() > shown) top_.pop_back();
    }
    return RenderTop();
}

Board::Text Board::RenderTop() {
    auto text = std::make_shared<std::string>();
    if (list_) text->reserve(list_->size() + 128);
    for (Row& row : top_) {
        if (row.line.empty()) {
            const Entry& entry = row.entry;
            row.line = lbproto::FormatRow(lbproto::Score{entry.name, entry.score, entry.score / 1000, "",
                                                         FormatRowDate(entry.addedUnix)}) +
                       "\n";
        }
        *text += row.line;
    }
    return text;
}

}  // namespace lbserver
