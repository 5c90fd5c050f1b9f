/*
 * Decides whether a replay may stand for a verified game and works out its ranking time.
 * VerifyRefusal looks at the header and test aids without playing anything. PlayVerifying then
 * swaps the web service for one that fails requests, checks a frame's length before playing it and
 * sums the exact time of frames that move the game clock. VerifiedTimeMs limits the clock by that
 * sum.
 */
#include "app/replay/ReplayVerification.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/dump/Dump.h"
#include "app/host/RealTimeLedger.h"
#include "app/replay/GameRecorder.h"
#include "app/replay/ReplayPlayback.h"
#include "app/runtime/GameRuntime.h"
#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/core/EngineContext.h"
#include "platform/http/Http.h"
#include "replay/ReplayFile.h"

static_assert(rg::replay::kMaxPlayFrameSeconds == RealTimeLedger::kMaxPlayFrame,
              "the cap a verifier holds frames in play to is the windowed loops' own");
static_assert(RealTimeLedger::kMaxFrozenFrame <= rg::replay::kMaxFrameSeconds, "the reader reads what they write");
static_assert(rg::replay::kMaxPlayFrameSeconds == rg::Time::kMaxSteppedSeconds,
              "a frame in play a replay may hold is what the physics steps of it");

namespace {

// 1/60 s in the windowed loops' 1/65536 s steps, rounded down, and what the clock counts for it.
constexpr double kSixtiethSeconds = 1092.0 / 65536.0;
constexpr double kSixtiethClockMs = 17;
// The recorded step is about 16.6626 ms and counts as 17 ms, a gain of about 1.02025.
constexpr double kSixtyFpsGain = kSixtiethClockMs / (kSixtiethSeconds * 1000.0);

// Every request fails at once, and nothing leaves the process.
class OfflineHttp final : public rg::Http {
public:
    std::shared_ptr<rg::HttpRequest> Get(const std::string& url) override {
        sent_.push_back(url);
        // The request is failed before it is returned, so the caller already holds a finished one
        // and nothing is left for Poll to do.
        auto request = std::make_shared<rg::HttpRequest>(url);
        rg::HttpRequestWriter::Fail(*request);
        return request;
    }
    std::shared_ptr<rg::HttpRequest> Send(const rg::HttpCall& call) override { return Get(call.url); }
    void Poll() override {}
    bool Busy() const override { return false; }
    bool WaitIdle(double) override { return true; }
    const std::vector<std::string>& SentUrls() const override { return sent_; }

private:
    std::vector<std::string> sent_;
};

int64_t ClockMs() {
    const ControladorJoc* cj = ControladorJoc::OfScene();
    return cj ? Utils::DateTimeToInt(cj->TempsJoc()) : 0;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

// The build checks come first, so a replay from another build gets a \"cannot verify: \" reason
// even if its seed differs too.
std::string VerifyRefusal(const rg::replay::Replay& replay, uint64_t seed) {
    if (replay.header.build != GameRecorder::BuildIdentity())
        return "cannot verify: the replay was recorded by " + replay.header.build + ", this is " +
               GameRecorder::BuildIdentity();
    if (replay.header.settings.empty())
        return "cannot verify: the replay was recorded by an older build, which did not keep what its game had on "
               "offer";
    if (replay.header.seed != seed) return "the replay was not played with the ticket's seed";
    if (replay.header.sceneMode != 1) return "the replay is not a game";
    if (replay.UsesTestAids()) return "the replay uses test aids";
    return {};
}

VerifiedPlay PlayVerifying(ReplayPlayer& player) {
    VerifiedPlay play;
    double exactSeconds = 0;
    const rg::CurrentContext own(player.Runtime().Context());
    OfflineHttp offline;
    rg::Services& services = rg::Application::Get();
    // The real service is put back on both ways out, since the offline one lives only as long as
    // this call.
    rg::Http* const online = services.http;
    services.http = &offline;
    while (!player.Ended()) {
        // FramesPlayed is also the index of the next frame; the message adds 1 to count from one.
        const float dt = player.Recording().frames[player.FramesPlayed()].dt;
        // The time scale is read before the frame runs: a game standing still may hold longer
        // frames, a game in play may not.
        if (rg::Time::timeScale() > 0 && dt > rg::replay::kMaxPlayFrameSeconds) {
            play.refusal = "frame " + std::to_string(player.FramesPlayed() + 1) + " of the game in play lasts " +
                           Seconds(dt) + ", longer than a window or a page gives one (" +
                           Seconds(rg::replay::kMaxPlayFrameSeconds) + ")";
            services.http = online;
            return play;
        }
        const int64_t before = ClockMs();
        player.PlayFrame();
        // A frame counts only if the clock moved during it, so menus and pauses that leave the
        // clock still add nothing to the exact time.
        if (ClockMs() > before) exactSeconds += std::min(rg::Time::deltaTime(), rg::Time::kMaxSteppedSeconds);
    }
    play.dump = Dump::Build();
    play.dump["verifiedTimeMs"] = VerifiedTimeMs(ClockMs(), exactSeconds);
    services.http = online;
    return play;
}

int64_t VerifiedTimeMs(int64_t clockMs, double exactPlaySeconds) {
    // With 10 s of exact play the bound is 10202 ms: a clock of 19600 is cut to 10202, one of
    // 10100 stays. The small addition keeps a product that should be a whole number, such as 17
    // for one recorded sixtieth, from being floored to 16 by rounding.
    const auto bound = static_cast<int64_t>(std::floor(exactPlaySeconds * 1000.0 * kSixtyFpsGain + 1e-6));
    return std::min(clockMs, bound);
}
