#pragma once
// The client of the verified board: a second Top 100 whose every entry the service has played
// again itself. When the service offers it, the game takes part without asking: it keeps one
// ticket in hand, starts each game with the ticket's seed (telling the service as the game's
// scene loads), and sends the game's replay with the name and the time when the player saves.
// Anything amiss (no ticket, no service, a refusal, a strange reply) leaves the game unverified,
// with a line in the log. It outlives scene loads: one board per run of the game. An unstarted
// ticket may be kept in a file (beside the prefs), so the next launch or page load plays it instead
// of taking another. It also plays the day's game (one seed a UTC day, on a daily ticket), and shows
// the board by period (all time, this week, this month, the day's) with the player's own rank.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace rg {
class HttpRequest;
}  // namespace rg

class VerifiedBoard {
public:
    // One row of the verified Top 100.
    struct Entry {
        std::string id;  // 16 lower-case hex digits
        std::string name;
        int timeMs = 0;
        std::string date;  // "YYYY-MM-DDTHH:MM:SSZ"
        int rank = 0;      // 1-based, given only in a rank answer
    };
    // The player's place on the board shown, with the rows around it.
    struct RankAnswer {
        int rank = 0;  // 0: the name has no row there
        std::vector<Entry> rows;
    };
    enum class Ticket { None, Asking, Held };
    enum class Game { Unverified, Starting, Started, Sending, Sent };
    enum class Watching { None, Loading, Ready, Failed };
    // Which of the verified board's lists the Top 100 shows.
    enum class View { AllTime, Week, Month, Day };
    // The day's game: asked for, its ticket in hand (the menu starts it), being played, or why not.
    enum class Daily { None, Asking, Ready, Playing, NotOffered, Refused, NoReply };

    // The replay of the game being played, as the replay file's bytes; nothing when none is kept.
    using ReplaySource = std::function<std::optional<std::string>()>;

    // `url` ends in "/"; `realClock` false counts time in frame seconds (the headless driver).
    VerifiedBoard(std::string url, ReplaySource replay, bool realClock);
    ~VerifiedBoard();

    // ".../lb/" gives ".../verified/v1/"; "" for an address whose last segment is not lb/.
    static std::string DerivedUrl(const std::string& peerBase);
    // The run's board; null where the game does not take part (a replay being played).
    static VerifiedBoard* Active();
    static void SetActive(VerifiedBoard* board);

    // Keeps the unstarted ticket in `file` from now on, and takes the one kept there when it is
    // for this board and still usable. A file that cannot be read or written is left alone (the
    // ticket is then kept in memory only).
    void KeepTicketIn(std::filesystem::path file);
    // How often the kept ticket's file was written or removed (a page stores its files then).
    size_t TicketWrites() const { return ticketWrites_; }

    // --- The run's hooks ---------------------------------------------------------------------
    // Before a scene is built: for a game, the seed to start it with when a ticket is in hand.
    std::optional<uint64_t> OnSceneBuild(bool startsGame);
    // After every frame: finishes replies, asks for what is due.
    void AfterFrame(float unscaledSeconds, bool gameOver);

    // --- The game -----------------------------------------------------------------------------
    // The player saves the score: the game so far goes to the service when it was started there.
    void Submit(const std::string& playerName, int timeMs);

    // --- The day's game ---------------------------------------------------------------------------
    // Asks for today's ticket; once it is in hand, TakeDailyStart says so (once) and the next game
    // plays the day's seed. Before the service has answered the probe, it is asked then. A game of
    // the day restarted is the day's game again (on the ticket asked for as it started).
    void PlayDaily();
    bool TakeDailyStart();
    Daily DailyState() const { return daily_; }
    // The game played now is the day's.
    bool DailyGame() const { return dailyGame_; }
    // The day's date ("YYYY-MM-DD", UTC) as the service last gave it; "" before.
    const std::string& Day() const { return day_; }
    // The day's board as last fetched (its rows are kept when another view shows).
    const std::optional<std::vector<Entry>>& DayRows() const { return dayRows_; }

    // --- The Top 100 view -----------------------------------------------------------------------
    bool Offered() const { return offered_; }
    bool Shown() const { return shown_; }
    void Show(bool verified);  // fetches the list when it shows
    void ShowWhenOffered();    // shows the verified board as soon as the service answers
    void FetchTop();
    bool TopPending() const { return topRequest_ != nullptr; }
    const std::optional<std::vector<Entry>>& Top() const { return top_; }
    // The list the service could not give (a refusal, a strange reply or none): Top() is empty.
    bool TopFailed() const { return topFailed_; }
    View ShownView() const { return view_; }
    void ShowView(View view);  // fetches its list
    // Whose rank is asked for when a list comes without that name in it ("" asks for none).
    void SetPlayerName(const std::string& name);
    const std::optional<RankAnswer>& YourRank() const { return yourRank_; }
    void Watch(const std::string& entryId);
    Watching WatchState() const { return watching_; }
    // The downloaded replay for the program's main loop to play (once).
    std::optional<std::string> TakeReplayToWatch();
    // The time of the row being watched, as the list gave it; nothing when the row was not listed.
    std::optional<int> WatchedTimeMs() const { return watchedTimeMs_; }

    // --- What the dump and the log show -----------------------------------------------------------
    const std::string& Url() const { return url_; }
    Ticket TicketState() const { return ticket_; }
    Game GameState() const { return game_; }
    const std::string& LastStatus() const { return status_; }
    const std::string& LastReason() const { return reason_; }
    int LastRank() const { return rank_; }
    // The service refused the last ticket asked for (its per-address bound): no game is verified
    // until it gives one again.
    bool TicketRefused() const { return ticketRefused_; }
    // Every request sent, "METHOD address" with the tickets masked as <ticket>.
    const std::vector<std::string>& Sent() const { return sent_; }

    // Seconds a ticket is used for after it was issued (the service takes it up to an hour).
    static constexpr double kTicketUseSeconds = 50 * 60;
    static constexpr double kStatusPollSeconds = 2;
    static constexpr int kStatusPolls = 10;
    // A reply this late counts as none (the request is left to finish unseen).
    static constexpr double kReplySeconds = 30;

private:
    using Handler = void (VerifiedBoard::*)(const rg::HttpRequest&);
    struct Pending {
        std::shared_ptr<rg::HttpRequest> request;
        Handler done;
        double sentAt = 0;
    };
    struct HeldTicket {
        std::string id;
        uint64_t seed = 0;
        double usableUntil = 0;
    };

    double Now() const;
    std::shared_ptr<rg::HttpRequest> Send(const std::string& method, const std::string& path, Handler done,
                                          std::string body = {}, size_t maxReply = 0);
    std::string Masked(std::string text) const;
    void FinishReplies();
    void AskTicketWhenDue();
    void DropTicket();
    void StoreTicket();
    void TakeStoredTicket();
    void PollStatusWhenDue();
    std::optional<uint64_t> StartDailyGame();
    bool DailyTicketUsable() const;

    void OnInfo(const rg::HttpRequest& r);
    void OnTicket(const rg::HttpRequest& r);
    void OnStart(const rg::HttpRequest& r);
    void OnReplaySent(const rg::HttpRequest& r);
    void OnStatus(const rg::HttpRequest& r);
    void OnTop(const rg::HttpRequest& r);
    void AskRankWhenMissing(const nlohmann::json& reply);
    void OnRank(const rg::HttpRequest& r);
    void OnDailyTicket(const rg::HttpRequest& r);
    void OnWatchReplay(const rg::HttpRequest& r);

    std::string url_;
    ReplaySource replay_;
    bool realClock_;
    double frameSeconds_ = 0;
    std::vector<Pending> pending_;

    bool probed_ = false;
    bool probeAnswered_ = false;
    bool offered_ = false;
    size_t maxReplayBytes_ = 0;

    Ticket ticket_ = Ticket::None;
    bool wantTicket_ = false;
    HeldTicket held_;
    bool ticketRefused_ = false;
    std::filesystem::path ticketFile_;
    size_t ticketWrites_ = 0;

    Game game_ = Game::Unverified;
    std::string gameTicket_;  // the ticket of the game played now
    bool wasOver_ = false;

    std::string sentTicket_;  // the ticket of the last game sent, whose status is polled
    int pollsLeft_ = 0;
    double nextPoll_ = 0;
    bool polling_ = false;
    std::string status_, reason_;
    int rank_ = 0;

    bool shown_ = false;
    bool showWhenOffered_ = false;
    std::shared_ptr<rg::HttpRequest> topRequest_;
    std::optional<std::vector<Entry>> top_;
    Watching watching_ = Watching::None;
    std::optional<std::string> replayToWatch_;
    std::optional<int> watchedTimeMs_;
    bool topFailed_ = false;
    View view_ = View::AllTime;
    std::string givenName_, playerName_;  // as the player wrote it, and as the service keeps it
    std::shared_ptr<rg::HttpRequest> rankRequest_;
    std::optional<RankAnswer> yourRank_;

    Daily daily_ = Daily::None;
    bool playDailyWhenOffered_ = false;
    bool dailyStartDue_ = false;  // told to the menu, not yet taken
    bool dailyNextGame_ = false;  // the next game's scene plays the day's ticket
    bool dailyGame_ = false;
    HeldTicket dailyTicket_;  // its seed stays the day's once the ticket is used
    bool dailyHeld_ = false;
    std::string day_;
    std::optional<std::vector<Entry>> dayRows_;

    std::vector<std::string> sent_;
    std::vector<std::string> tickets_;  // every ticket seen, masked wherever text is shown
};
