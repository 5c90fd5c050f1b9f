#pragma once
// A simulated mobile advertising SDK: no network, the same surface and timing a game sees from
// a real one. Banners show on the Update after their load; a rewarded video loads on the next
// Update and, once shown, plays as a full-screen overlay for VideoSeconds() of real time.
// Events are raised on the main thread, from Update (or from the Finish test hook). Every
// request and event is recorded in order in AdsSdk::Log().
//
// Identifiers: an application id is "ca-app-pub-" + 16 digits + "~" + 10 digits; an ad unit
// id is the same with "/" in place of "~".
//
// Screen state for drawing is in reference pixels of the 1080 x 1920 portrait screen, origin
// bottom-left, at 3 pixels per density-independent pixel.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rg {

struct AdRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool operator==(const AdRect&) const = default;
};

// A multicast event of parameterless handlers. A handler unsubscribed while the event is being
// raised is not called; one subscribed meanwhile is called from the next raise on.
class AdEvent {
public:
    int Subscribe(std::function<void()> handler);  // returns the token for Unsubscribe
    void Unsubscribe(int token);                   // an unknown token is ignored
    int Count() const { return static_cast<int>(handlers_.size()); }
    void Raise();

private:
    struct Handler {
        int token;
        std::function<void()> fn;
    };
    std::vector<Handler> handlers_;
    int nextToken_ = 1;
};

struct AdSize {
    int width;  // density-independent pixels
    int height;
    static const AdSize Banner;  // 320 x 50
};

enum class AdPosition { Bottom, Top };

// The words on the simulated SDK's own placeholders, in the game's language: handed in by the game
// (a real SDK draws its own creatives). "{0}" in `countdown` is the whole seconds left.
struct AdPlaceholderTexts {
    std::string badge = "Ad";
    std::string bannerTitle = "Advertisement";
    std::string bannerNote = "placeholder banner of the simulated ads SDK";
    std::string videoTitle = "Advertisement";
    std::string videoNote = "Rewarded video of the simulated ads SDK";
    std::string countdownOne = "Reward in 1 second";
    std::string countdown = "Reward in {0} seconds";
};

// One per engine context: Instance() is the current context's.
class AdsSdk {
public:
    static AdsSdk& Instance();
    static bool IsValidAppId(std::string_view id);
    static bool IsValidUnitId(std::string_view id);

    // A malformed id logs an error and leaves the SDK uninitialised; nothing loads then.
    // An empty id means advertising is not configured: ads stay off, said once per run as
    // information, and the ad loads that follow fail without errors.
    bool Initialize(const std::string& appId);
    bool Initialized() const { return initialized_; }
    bool NotConfigured() const { return notConfigured_; }
    const std::string& AppId() const { return appId_; }

    void SetVideoSeconds(double seconds);  // a negative or non-finite value is warned about and ignored
    double VideoSeconds() const { return videoSeconds_; }

    // Once per frame with the frame's real (unscaled) duration in seconds.
    void Update(double realDt);

    bool BannerVisible() const;
    AdRect BannerRect() const;  // of the banner shown last; empty when none is visible

    bool OverlayActive() const;  // a rewarded video covers the screen
    double OverlaySecondsLeft() const;
    AdRect OverlayRect() const { return {0, 0, 1080, 1920}; }
    AdRect CloseButtonRect() const;
    void SetPlaceholderTexts(AdPlaceholderTexts texts) { texts_ = std::move(texts); }
    const AdPlaceholderTexts& PlaceholderTexts() const { return texts_; }
    // The rewarded video's countdown as shown now: the whole seconds left, rounded up.
    std::string CountdownText() const;
    // While the overlay is up it takes every click; the close control closes it. Returns
    // whether the click was taken.
    bool HandleClick(float x, float y);

    // "init <app>", "init-failed <app>", "banner-load <unit>", "banner-shown <unit>",
    // "banner-failed <unit>", "rewarded-load <unit>", "rewarded-loaded <unit>",
    // "rewarded-failed <unit>", "rewarded-show", "rewarded-not-ready", "rewarded",
    // "completed", "closed".
    const std::vector<std::string>& Log() const { return log_; }

private:
    friend class BannerView;
    friend class RewardedVideo;
    struct Banner;

    void Record(std::string entry) { log_.push_back(std::move(entry)); }
    void Prune();

    bool initialized_ = false;
    bool notConfigured_ = false;
    bool notConfiguredSaid_ = false;
    std::string appId_;
    double videoSeconds_ = 5.0;
    std::vector<std::shared_ptr<Banner>> banners_;
    std::vector<std::string> log_;
    AdPlaceholderTexts texts_;
};

// A banner ad. Once shown it stays on screen, also after this view and its scene are gone.
class BannerView {
public:
    enum class State { Idle, Loading, Shown, Failed };

    BannerView(std::string unitId, AdSize size, AdPosition position);

    // A malformed unit id, or an SDK that is not initialised, logs an error; the banner fails.
    void LoadAd();
    State GetState() const;
    AdRect Rect() const;

private:
    std::shared_ptr<AdsSdk::Banner> banner_;
};

// The one rewarded-video object of a run (of the current engine context); it outlives scene loads.
class RewardedVideo {
public:
    static RewardedVideo& Instance();

    // A malformed unit id, or an SDK that is not initialised, logs an error; nothing loads.
    void LoadAd(const std::string& unitId);
    bool IsLoaded() const { return state_ == Load::Loaded; }
    // Shows the loaded video; without one nothing is shown.
    void Show();
    bool Showing() const { return showing_; }
    double SecondsLeft() const { return showing_ ? secondsLeft_ : 0.0; }
    // Closes the video before its end: no event is raised.
    void Close();
    // Test hook: plays the video to its end now, raising its events.
    void Finish();

    AdEvent OnAdRewarded;   // the video was watched to its end: raised first
    AdEvent OnAdCompleted;  // then this

private:
    friend class AdsSdk;
    enum class Load { None, Loading, Loaded };

    void Update(double realDt);
    void End();

    Load state_ = Load::None;
    std::string unitId_;
    bool showing_ = false;
    double secondsLeft_ = 0;
};

}  // namespace rg
