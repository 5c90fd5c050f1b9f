/*
 * Drives the ads SDK and its rewarded video, both shared objects, and checks the states, log
 * entries, overlay and events that result. A load only marks a request; the next Update completes
 * it, and only then can a video be shown. Show opens an overlay that later updates count down,
 * until the reward and completion events are raised or the close control ends it early without
 * either. Because the SDK and the video outlive a single test, each fixture starts from a fresh
 * context and collects log messages through its own sink.
 */
#include "platform/ads/AdsSdk.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FreshContext.h"
#include "platform/Facades.h"

namespace {

using Strings = std::vector<std::string>;

// The separator tells the kinds apart: an app id has '~' and a unit id '/', each between a
// 16-digit publisher and a 10-digit number.
const std::string kApp = "ca-app-pub-3940256099942544~3347511713";
const std::string kBanner = "ca-app-pub-3940256099942544/6300978111";
const std::string kRewarded = "ca-app-pub-3940256099942544/5224354917";

// `fresh` is declared ahead of the two references, so the new context is already in place when
// Instance() is called for them. Reordering the members would reverse that.
class AdsSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture and sorts messages by level; Info and Debug are dropped,
        // so a test that cares about them has to install its own sink.
        previous_ = rg::Log::SetSink([this](rg::LogLevel level, std::string_view message) {
            if (level == rg::LogLevel::Error) errors.emplace_back(message);
            if (level == rg::LogLevel::Warning) warnings.emplace_back(message);
        });
    }
    // The sink writes into this fixture's vectors, so it has to be replaced before they are
    // destroyed.
    void TearDown() override { rg::Log::SetSink(std::move(previous_)); }

    // Subscribes handlers that note each event in `events`.
    void Listen() {
        video.OnAdRewarded.Subscribe([this] { events.push_back("rewarded"); });
        video.OnAdCompleted.Subscribe([this] { events.push_back("completed"); });
    }
    // The Update between load and show is what makes the video ready. An ASSERT here returns from
    // this helper only, so the calling test goes on after a failure.
    void LoadAndShowVideo() {
        video.LoadAd(kRewarded);
        sdk.Update(1 / 60.0);
        ASSERT_TRUE(video.IsLoaded());
        video.Show();
        ASSERT_TRUE(sdk.OverlayActive());
    }

    FreshContext fresh;  // a fresh SDK: no banners, no video, no handlers, an empty log
    rg::AdsSdk& sdk = rg::AdsSdk::Instance();
    rg::RewardedVideo& video = rg::RewardedVideo::Instance();
    Strings errors, warnings, events;

private:
    rg::Log::Sink previous_;
};

// Each row goes through both checks, because an id valid as one kind must be refused as the other.
// The rows with a space before or after show that the whole string has to match, not just a part
// of it.
TEST(AdsIdTest, IdsFollowThePublisherFormWithTheirOwnSeparator) {
    const struct {
        const char* id;
        bool app;
        bool unit;
    } cases[] = {
        {"ca-app-pub-3940256099942544~3347511713", true, false},
        {"ca-app-pub-3940256099942544/6300978111", false, true},
        {"ca-app-pub-3940256099942544/5224354917", false, true},
        {"ca-app-pub-394025609994254/6300978111", false, false},    // 15-digit publisher
        {"ca-app-pub-39402560999425440/6300978111", false, false},  // 17-digit publisher
        {"ca-app-pub-3940256099942544/630097811", false, false},    // 9-digit unit
        {"ca-app-pub-3940256099942544/63009781110", false, false},  // 11-digit unit
        {"ca-app-pub-3940256099942544/630097811a", false, false},
        {"ca-app-pub-3940256099942544~~3347511713", false, false},
        {"ca-app-pub-3940256099942544", false, false},
        {"ca-app-pub-/6300978111", false, false},
        {"ca-pub-3940256099942544/6300978111", false, false},
        {" ca-app-pub-3940256099942544/6300978111", false, false},
        {"ca-app-pub-3940256099942544/6300978111 ", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rg::AdsSdk::IsValidAppId(c.id), c.app) << c.id;
        EXPECT_EQ(rg::AdsSdk::IsValidUnitId(c.id), c.unit) << c.id;
    }
}

TEST_F(AdsSdkTest, MalformedAppIdLeavesAdsOffWithErrorsAndNoCrash) {
    // The separator is right, but 3 digits stand on either side of it where 16 and 10 are needed.
    EXPECT_FALSE(sdk.Initialize("ca-app-pub-123~456"));
    EXPECT_FALSE(sdk.Initialized());
    rg::BannerView banner(kBanner, rg::AdSize::Banner, rg::AdPosition::Bottom);
    banner.LoadAd();
    video.LoadAd(kRewarded);
    sdk.Update(0.1);
    video.Show();
    EXPECT_EQ(banner.GetState(), rg::BannerView::State::Failed);
    EXPECT_FALSE(sdk.BannerVisible());
    EXPECT_FALSE(video.IsLoaded());
    EXPECT_FALSE(sdk.OverlayActive());
    EXPECT_EQ(errors.size(), 3u);
    // Well-formed unit ids do not help once the app id is refused: both loads end in a failed
    // entry. The log holds seven entries against three errors, so not each entry is also an error
    // message.
    EXPECT_EQ(sdk.Log(), (Strings{"init-failed ca-app-pub-123~456", "banner-load " + kBanner,
                                  "banner-failed " + kBanner, "rewarded-load " + kRewarded,
                                  "rewarded-failed " + kRewarded, "rewarded-show", "rewarded-not-ready"}));
}

// An unconfigured app id is treated more quietly than a malformed one: three rounds of
// initialising, loading and showing leave a single Info message.
TEST_F(AdsSdkTest, UnconfiguredAdsAreSaidOnceAsInformationOverSeveralSceneLoads) {
    std::vector<std::string> infos;
    // Replaces the fixture's sink, which would drop Info. Here whatever is not Info lands in
    // `errors`, warnings included, so the emptiness check below is stricter than in the other
    // tests.
    rg::Log::Sink previous = rg::Log::SetSink([&](rg::LogLevel level, std::string_view message) {
        if (level == rg::LogLevel::Info) infos.emplace_back(message);
        else errors.emplace_back(message);
    });
    for (int sceneLoad = 0; sceneLoad < 3; ++sceneLoad) {
        EXPECT_FALSE(sdk.Initialize(""));
        rg::BannerView banner("", rg::AdSize::Banner, rg::AdPosition::Bottom);
        banner.LoadAd();
        video.LoadAd("");
        sdk.Update(0.1);
        video.Show();
        EXPECT_EQ(banner.GetState(), rg::BannerView::State::Failed);
        EXPECT_FALSE(video.IsLoaded());
        EXPECT_FALSE(sdk.OverlayActive());
    }
    // Puts the fixture's sink back before `infos` goes out of scope, and makes `errors` count
    // Error messages alone again for the last part.
    rg::Log::SetSink(std::move(previous));
    // The streamed message is evaluated only when the check fails, that is when `errors` has a
    // front element to read.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find("not configured"), std::string::npos);
    // A configured id after all behaves as before, errors included.
    ASSERT_TRUE(sdk.Initialize(kApp));
    rg::BannerView banner("", rg::AdSize::Banner, rg::AdPosition::Bottom);
    banner.LoadAd();
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(AdsSdkTest, BannerShowsAfterItsLoadAndOutlivesItsView) {
    ASSERT_TRUE(sdk.Initialize(kApp));
    {
        rg::BannerView banner(kBanner, rg::AdSize::Banner, rg::AdPosition::Bottom);
        EXPECT_EQ(banner.GetState(), rg::BannerView::State::Idle);
        banner.LoadAd();
        EXPECT_EQ(banner.GetState(), rg::BannerView::State::Loading);
        EXPECT_FALSE(sdk.BannerVisible());
        sdk.Update(1 / 60.0);
        EXPECT_EQ(banner.GetState(), rg::BannerView::State::Shown);
        // 320 x 50 dp at 3 pixels a dp, centred on the bottom edge.
        EXPECT_EQ(banner.Rect(), (rg::AdRect{60, 0, 960, 150}));
    }
    // As after a scene load: the view is gone, the banner stays.
    for (int i = 0; i < 3; ++i) sdk.Update(1 / 60.0);
    // The view was destroyed at the end of the block, yet the SDK still reports its banner: the
    // shown banner belongs to the SDK and not to the view.
    EXPECT_TRUE(sdk.BannerVisible());
    EXPECT_EQ(sdk.BannerRect(), (rg::AdRect{60, 0, 960, 150}));

    rg::BannerView top(kBanner, rg::AdSize::Banner, rg::AdPosition::Top);
    top.LoadAd();
    sdk.Update(1 / 60.0);
    // y grows upwards from the bottom edge, so the top banner starts at 1920 - 150 = 1770. The SDK
    // reports one rectangle, now that of the later banner.
    EXPECT_EQ(sdk.BannerRect(), (rg::AdRect{60, 1770, 960, 150}));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(sdk.Log(), (Strings{"init " + kApp, "banner-load " + kBanner, "banner-shown " + kBanner,
                                  "banner-load " + kBanner, "banner-shown " + kBanner}));
}

TEST_F(AdsSdkTest, MalformedBannerUnitLogsAnErrorAndShowsNothing) {
    ASSERT_TRUE(sdk.Initialize(kApp));
    for (const std::string unit : {"", "ca-app-pub-3940256099942544~6300978111", "banner"}) {
        rg::BannerView banner(unit, rg::AdSize::Banner, rg::AdPosition::Bottom);
        banner.LoadAd();
        sdk.Update(1 / 60.0);
        EXPECT_EQ(banner.GetState(), rg::BannerView::State::Failed) << unit;
    }
    EXPECT_FALSE(sdk.BannerVisible());
    // With nothing shown the rectangle is the default one, not that of a failed attempt.
    EXPECT_EQ(sdk.BannerRect(), rg::AdRect{});
    EXPECT_EQ(errors.size(), 3u);
}

TEST_F(AdsSdkTest, WatchedVideoRaisesRewardThenCompletionAfterItsRealSeconds) {
    ASSERT_TRUE(sdk.Initialize(kApp));
    Listen();
    video.LoadAd(kRewarded);
    EXPECT_FALSE(video.IsLoaded());  // loads on the next update
    sdk.Update(1 / 60.0);
    ASSERT_TRUE(video.IsLoaded());
    video.Show();
    EXPECT_FALSE(video.IsLoaded());
    EXPECT_TRUE(sdk.OverlayActive());
    EXPECT_DOUBLE_EQ(sdk.OverlaySecondsLeft(), 5.0);
    // The log below has this video loaded before the first one's reward, so a load completes under
    // a running overlay and does not disturb its countdown.
    video.LoadAd(kRewarded);  // the next one is requested while this one plays

    sdk.Update(2.0);
    sdk.Update(2.0);
    EXPECT_TRUE(events.empty());
    EXPECT_DOUBLE_EQ(sdk.OverlaySecondsLeft(), 1.0);
    // 2 + 2 + 1 reaches the 5 seconds exactly; whole numbers add without rounding, so the end
    // falls on this update.
    sdk.Update(1.0);
    EXPECT_EQ(events, (Strings{"rewarded", "completed"}));
    EXPECT_FALSE(sdk.OverlayActive());
    EXPECT_TRUE(video.IsLoaded());
    EXPECT_EQ(sdk.Log(),
              (Strings{"init " + kApp, "rewarded-load " + kRewarded, "rewarded-loaded " + kRewarded, "rewarded-show",
                       "rewarded-load " + kRewarded, "rewarded-loaded " + kRewarded, "rewarded", "completed"}));
}

TEST_F(AdsSdkTest, VideoLengthComesFromSettings) {
    ASSERT_TRUE(sdk.Initialize(kApp));
    Listen();
    // Each refused value costs one warning and leaves the length at 5 seconds.
    for (const double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) sdk.SetVideoSeconds(bad);
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_DOUBLE_EQ(sdk.VideoSeconds(), 5.0);
    sdk.SetVideoSeconds(0.5);
    LoadAndShowVideo();
    sdk.Update(0.25);
    // A NaN added to the clock would make each later comparison false and the video would never
    // end. Counted as zero, it leaves 0.25 + 0.25 = 0.5 seconds, the full length.
    sdk.Update(std::nan(""));  // a bad frame time counts as none
    EXPECT_TRUE(events.empty());
    sdk.Update(0.25);
    EXPECT_EQ(events, (Strings{"rewarded", "completed"}));
}

TEST_F(AdsSdkTest, ClosingEarlyRaisesNoEventAndOnlyTheCloseControlCloses) {
    ASSERT_TRUE(sdk.Initialize(kApp));
    Listen();
    EXPECT_FALSE(sdk.HandleClick(540, 960));  // no overlay: the click is the game's
    LoadAndShowVideo();
    const rg::AdRect close = sdk.CloseButtonRect();
    // The button keeps 36 pixels from the top right corner: 1080 - 924 - 120 = 36 and 1920 - 1764
    // - 120 = 36.
    EXPECT_EQ(close, (rg::AdRect{924, 1764, 120, 120}));
    EXPECT_TRUE(sdk.HandleClick(540, 960));  // taken by the overlay, which stays
    // One pixel left of the button: the overlay still takes the click, but stays open.
    EXPECT_TRUE(sdk.HandleClick(close.x - 1, close.y + 10));
    EXPECT_TRUE(sdk.OverlayActive());
    sdk.Update(4.0);
    EXPECT_TRUE(sdk.HandleClick(close.x + 60, close.y + 60));
    EXPECT_FALSE(sdk.OverlayActive());
    // One second was left at the close; ten more would raise the events if the countdown were
    // still running.
    for (int i = 0; i < 10; ++i) sdk.Update(1.0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sdk.Log().back(), "closed");

    // Without a loaded video a show does nothing and the game can ask again later.
    video.Show();
    EXPECT_FALSE(sdk.OverlayActive());
    EXPECT_EQ(sdk.Log().back(), "rewarded-not-ready");
}

TEST_F(AdsSdkTest, FinishHookPlaysToTheEndAtOnce) {
    ASSERT_TRUE(sdk.Initialize(kApp));
    Listen();
    video.Finish();  // nothing showing: nothing happens
    EXPECT_TRUE(events.empty());
    LoadAndShowVideo();
    video.Finish();
    EXPECT_EQ(events, (Strings{"rewarded", "completed"}));
    EXPECT_FALSE(sdk.OverlayActive());
    // Finish has already ended the overlay, so this close finds nothing showing and must not add
    // its entry.
    video.Close();
    EXPECT_NE(sdk.Log().back(), "closed");
}

TEST_F(AdsSdkTest, HandlersCanUnsubscribeOneAnotherWhileTheEventIsRaised) {
    rg::AdEvent event;
    Strings calls;
    int first = 0, second = 0, late = 0;
    // The ids are captured by reference because they are assigned only after Subscribe returns;
    // the handler reads them later, during Raise.
    first = event.Subscribe([&] {
        calls.push_back("first");
        event.Unsubscribe(first);   // unsubscribes itself
        event.Unsubscribe(second);  // and the next one, which must not run
        // A handler added while the event is being raised waits for the next raise.
        late = event.Subscribe([&] { calls.push_back("late"); });
    });
    second = event.Subscribe([&] { calls.push_back("second"); });
    event.Subscribe([&] {
        calls.push_back("third");
        // Raise contains the exception, logs it as one error and goes on, so "fourth" still runs.
        throw std::runtime_error("handler broke");
    });
    event.Subscribe([&] { calls.push_back("fourth"); });
    event.Raise();
    EXPECT_EQ(calls, (Strings{"first", "third", "fourth"}));
    EXPECT_EQ(errors.size(), 1u);

    calls.clear();
    // Without this the handler added during the first raise would run in the second. The unknown
    // id after it is ignored.
    event.Unsubscribe(late);
    event.Unsubscribe(12345);
    event.Raise();
    EXPECT_EQ(calls, (Strings{"third", "fourth"}));
    EXPECT_EQ(event.Count(), 2);
}

TEST_F(AdsSdkTest, OneHandlerOfTheSharedVideoCanBeUnsubscribedAlone) {
    ASSERT_TRUE(sdk.Initialize(kApp));
    // Two scene loads' worth of handlers on the video object that outlives them.
    const int oldReward = video.OnAdRewarded.Subscribe([this] { events.push_back("old reward"); });
    video.OnAdCompleted.Subscribe([this] { events.push_back("old completed"); });
    video.OnAdRewarded.Subscribe([this] { events.push_back("new reward"); });
    video.OnAdRewarded.Unsubscribe(oldReward);
    LoadAndShowVideo();
    // A single step longer than the video's 5 seconds still raises each event once. "old
    // completed" remains since only the reward handler was removed, by its id.
    sdk.Update(10.0);
    EXPECT_EQ(events, (Strings{"new reward", "old completed"}));
}

}  // namespace
