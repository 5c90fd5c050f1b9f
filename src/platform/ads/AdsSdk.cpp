/*
 * Acts out an advertising network in memory: a load request only changes a state, and the
 * per-frame Update turns it into a result. AdsSdk checks identifiers and keeps the banners and the
 * record of requests; BannerView and RewardedVideo record through it and ask it whether they may
 * load. Loads succeed only once Initialize has accepted an application id. A video goes from
 * LoadAd through an Update to Show, then counts down in later Updates until End raises its events.
 */
#include "platform/ads/AdsSdk.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/Facades.h"
#include "platform/core/EngineContext.h"

namespace rg {
namespace {

constexpr float kReferenceWidth = 1080;
constexpr float kReferenceHeight = 1920;
constexpr float kPixelsPerDp = 3;  // a 1080-pixel-wide screen is 360 dp wide
constexpr float kCloseSizeDp = 40;
constexpr float kCloseMarginDp = 12;

bool Digits(std::string_view text, size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "ca-app-pub-" + 16 digits + separator + 10 digits.
bool IsValidId(std::string_view id, char separator) {
    // Both parts must match in full, so a second separator or a stray character fails the digit
    // test.
    constexpr std::string_view prefix = "ca-app-pub-";
    if (!id.starts_with(prefix)) return false;
    id.remove_prefix(prefix.size());
    const size_t at = id.find(separator);
    return at != std::string_view::npos && Digits(id.substr(0, at), 16) && Digits(id.substr(at + 1), 10);
}

// A 320 x 50 banner becomes 960 x 150 pixels at x = 60. The origin is at the bottom, so y is 0 for
// Bottom and 1920 - 150 = 1770 for Top.
AdRect BannerRectFor(AdSize size, AdPosition position) {
    const float w = static_cast<float>(size.width) * kPixelsPerDp;
    const float h = static_cast<float>(size.height) * kPixelsPerDp;
    return {(kReferenceWidth - w) / 2, position == AdPosition::Bottom ? 0 : kReferenceHeight - h, w, h};
}

}  // namespace

const AdSize AdSize::Banner{320, 50};

struct AdsSdk::Banner {
    std::string unitId;
    AdSize size;
    AdPosition position;
    BannerView::State state = BannerView::State::Idle;
    // Stays 0 until the banner is shown; the highest number marks the banner on screen.
    int shownOrder = 0;  // when it was shown, counted from 1
};

// ---------------------------------------------------------------------------------------------
// AdEvent

int AdEvent::Subscribe(std::function<void()> handler) {
    handlers_.push_back({nextToken_, std::move(handler)});
    return nextToken_++;
}

void AdEvent::Unsubscribe(int token) {
    std::erase_if(handlers_, [token](const Handler& h) { return h.token == token; });
}

void AdEvent::Raise() {
    // Handlers may subscribe or unsubscribe while they run, which can move the vector's elements.
    // The loop therefore walks a snapshot of tokens and looks each one up again; a handler added
    // meanwhile is not in the snapshot.
    std::vector<int> tokens;
    for (const Handler& h : handlers_) tokens.push_back(h.token);
    for (const int token : tokens) {
        const auto it =
            std::find_if(handlers_.begin(), handlers_.end(), [token](const Handler& h) { return h.token == token; });
        if (it == handlers_.end()) continue;      // unsubscribed by an earlier handler
        const std::function<void()> fn = it->fn;  // a copy: the handler may unsubscribe itself
        // A handler that throws a standard exception is logged, and the remaining handlers still
        // run.
        try {
            if (fn) fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("Ad event handler failed: ") + e.what());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// AdsSdk

AdsSdk& AdsSdk::Instance() { return EngineContext::Current().ads; }

bool AdsSdk::IsValidAppId(std::string_view id) { return IsValidId(id, '~'); }
bool AdsSdk::IsValidUnitId(std::string_view id) { return IsValidId(id, '/'); }

bool AdsSdk::Initialize(const std::string& appId) {
    if (appId.empty()) {
        Record("not-configured");
        notConfigured_ = true;
        // The full qualification is needed because inside AdsSdk the plain name Log means its own
        // member function.
        if (!notConfiguredSaid_) ::rg::Log::Info("Advertising is not configured; no ads are shown");
        notConfiguredSaid_ = true;
        return false;
    }
    // A later call with an id ends the unconfigured state, so failed loads are reported as errors
    // again.
    notConfigured_ = false;
    if (!IsValidAppId(appId)) {
        Record("init-failed " + appId);
        ::rg::Log::Error("Ads application id '" + appId + "' is malformed; ads stay off");
        return false;
    }
    Record("init " + appId);
    initialized_ = true;
    appId_ = appId;
    return true;
}

void AdsSdk::SetVideoSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        ::rg::Log::Warning("Rewarded video length " + std::to_string(seconds) + " s is not valid; kept at " +
                           std::to_string(videoSeconds_) + " s");
        return;
    }
    videoSeconds_ = seconds;
}

void AdsSdk::Update(double realDt) {
    // A bad duration counts as no time, so it can neither lengthen the countdown nor turn it into
    // NaN.
    if (!std::isfinite(realDt) || realDt < 0) realDt = 0;
    int shown = 0;
    // Numbering goes on from the highest order in the list, so banners shown in this pass rank
    // above the earlier ones, and among themselves by creation.
    for (const auto& b : banners_) shown = std::max(shown, b->shownOrder);
    for (const auto& b : banners_) {
        if (b->state != BannerView::State::Loading) continue;
        b->state = BannerView::State::Shown;
        b->shownOrder = ++shown;
        Record("banner-shown " + b->unitId);
    }
    // Pruning follows the loop so that a banner whose view is already gone is still shown if it
    // was loading.
    Prune();
    // The video comes last because its event handlers may create banners, which would invalidate a
    // loop over the list.
    RewardedVideo::Instance().Update(realDt);
}

void AdsSdk::Prune() {
    // A banner nobody holds any more matters only while it is the one on screen.
    const std::shared_ptr<Banner>* newest = nullptr;
    for (const auto& b : banners_)
        if (b->state == BannerView::State::Shown && (!newest || b->shownOrder > (*newest)->shownOrder)) newest = &b;
    // A raw pointer to the banner stays valid while erase_if moves the list's elements, and it
    // leaves the use count alone. A count of 1 means that only this list still holds the banner.
    const Banner* keep = newest ? newest->get() : nullptr;
    std::erase_if(banners_, [keep](const std::shared_ptr<Banner>& b) { return b.use_count() == 1 && b.get() != keep; });
}

bool AdsSdk::BannerVisible() const {
    return std::any_of(banners_.begin(), banners_.end(),
                       [](const auto& b) { return b->state == BannerView::State::Shown; });
}

AdRect AdsSdk::BannerRect() const {
    const Banner* newest = nullptr;
    for (const auto& b : banners_)
        if (b->state == BannerView::State::Shown && (!newest || b->shownOrder > newest->shownOrder)) newest = b.get();
    return newest ? BannerRectFor(newest->size, newest->position) : AdRect{};
}

bool AdsSdk::OverlayActive() const { return RewardedVideo::Instance().Showing(); }

double AdsSdk::OverlaySecondsLeft() const { return RewardedVideo::Instance().SecondsLeft(); }

// The button is 120 pixels wide with a margin of 36, which puts its corner at (924, 1764).
AdRect AdsSdk::CloseButtonRect() const {
    const float size = kCloseSizeDp * kPixelsPerDp;
    const float margin = kCloseMarginDp * kPixelsPerDp;
    return {kReferenceWidth - margin - size, kReferenceHeight - margin - size, size, size};
}

std::string AdsSdk::CountdownText() const {
    // Rounding up keeps a started second on display: 4.2 s left reads as 5, and the singular text
    // covers the time from just above 0 up to 1 s.
    const int whole = static_cast<int>(std::ceil(OverlaySecondsLeft()));
    if (whole == 1) return texts_.countdownOne;
    std::string text = texts_.countdown;
    if (const size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(whole));
    return text;
}

bool AdsSdk::HandleClick(float x, float y) {
    if (!OverlayActive()) return false;
    if (CloseButtonRect().Contains(x, y)) RewardedVideo::Instance().Close();
    // Clicks beside the close button are taken too, so they don't reach the game under the video.
    return true;
}

// ---------------------------------------------------------------------------------------------
// BannerView

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : banner_(std::make_shared<AdsSdk::Banner>(AdsSdk::Banner{std::move(unitId), size, position})) {
    // The list shares ownership with the view, which lets a shown banner outlive it.
    AdsSdk::Instance().banners_.push_back(banner_);
}

void BannerView::LoadAd() {
    AdsSdk& sdk = AdsSdk::Instance();
    sdk.Record("banner-load " + banner_->unitId);
    // A repeated request is recorded but changes nothing while the banner is loading or shown; a
    // failed banner may try again.
    if (banner_->state == State::Shown || banner_->state == State::Loading) return;
    // This test comes first so that a run without advertising fails quietly, with no error about
    // the id.
    if (sdk.NotConfigured()) {
        // said once, when the SDK was initialised
    } else if (!AdsSdk::IsValidUnitId(banner_->unitId)) {
        ::rg::Log::Error("Banner ad unit id '" + banner_->unitId + "' is malformed; no banner");
    } else if (!sdk.Initialized()) {
        ::rg::Log::Error("Ads are not initialised; banner " + banner_->unitId + " not loaded");
    } else {
        banner_->state = State::Loading;
        return;
    }
    banner_->state = State::Failed;
    sdk.Record("banner-failed " + banner_->unitId);
}

BannerView::State BannerView::GetState() const { return banner_->state; }

AdRect BannerView::Rect() const { return BannerRectFor(banner_->size, banner_->position); }

// ---------------------------------------------------------------------------------------------
// RewardedVideo

RewardedVideo& RewardedVideo::Instance() { return EngineContext::Current().rewardedVideo; }

void RewardedVideo::LoadAd(const std::string& unitId) {
    AdsSdk& sdk = AdsSdk::Instance();
    sdk.Record("rewarded-load " + unitId);
    if (sdk.NotConfigured()) {
        // said once, when the SDK was initialised
    } else if (!AdsSdk::IsValidUnitId(unitId)) {
        ::rg::Log::Error("Rewarded ad unit id '" + unitId + "' is malformed; no video");
    } else if (!sdk.Initialized()) {
        ::rg::Log::Error("Ads are not initialised; rewarded video " + unitId + " not loaded");
    } else {
        unitId_ = unitId;
        // Asking again while a video is loaded puts it back to Loading until the next Update. A
        // refused request skips this, so a video loaded earlier stays ready.
        state_ = Load::Loading;
        return;
    }
    sdk.Record("rewarded-failed " + unitId);
}

void RewardedVideo::Show() {
    AdsSdk& sdk = AdsSdk::Instance();
    sdk.Record("rewarded-show");
    // The showing test matters because the next video can finish loading while one still plays;
    // starting it then would reset the countdown.
    if (state_ != Load::Loaded || showing_) {
        sdk.Record("rewarded-not-ready");
        return;
    }
    state_ = Load::None;  // a video plays once
    showing_ = true;
    secondsLeft_ = sdk.VideoSeconds();
}

void RewardedVideo::Close() {
    if (!showing_) return;
    // The remaining time needn't be cleared: SecondsLeft reports 0 while nothing is showing, and
    // Show sets it anew.
    showing_ = false;
    AdsSdk::Instance().Record("closed");
}

void RewardedVideo::Finish() {
    if (showing_) End();
}

// A load finishes even during playback. With the default 5 s and frames of 0.5 s, the tenth Update
// after Show ends the video.
void RewardedVideo::Update(double realDt) {
    if (state_ == Load::Loading) {
        state_ = Load::Loaded;
        AdsSdk::Instance().Record("rewarded-loaded " + unitId_);
    }
    if (!showing_) return;
    secondsLeft_ -= realDt;
    if (secondsLeft_ <= 0) End();
}

void RewardedVideo::End() {
    // The video is marked as over before the events go out, so a handler sees no overlay and can
    // request the next video, which loads on a later Update.
    showing_ = false;
    secondsLeft_ = 0;
    AdsSdk& sdk = AdsSdk::Instance();
    sdk.Record("rewarded");
    OnAdRewarded.Raise();
    sdk.Record("completed");
    OnAdCompleted.Raise();
}

}  // namespace rg
