/*
 * Checks vibration at three levels: the schedule that turns a wait/pulse pattern into motor
 * changes, the headless device that records patterns, and the SDL device that rumbles game
 * controllers. The SDL tests use virtual joysticks and a hand-driven clock: nowMs feeds both the
 * device under test and the timestamps stored in rumbles. In those tests time moves only through
 * RunUntil, so a change shows up at the first 10 ms frame at or after its due time.
 */
#include "platform/device/Vibrator.h"

#include <SDL2/SDL.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pattern = std::vector<int64_t>;
// Used as a wait or pulse that never ends in practice. In {kMax, 10} the sum of the entries no
// longer fits in int64_t, so a schedule that added up the whole pattern would overflow.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// One moment of a schedule: the time since the start and the motor change expected then.
struct Moment {
    int64_t atMs;
    int64_t change;  // -1 none, 0 off, otherwise on with this many milliseconds left
};

// Pattern entries alternate wait, pulse, wait, and so on, starting with a wait. repeat is the
// index the loop returns to, or -1 to play once. The moments share one schedule and must be in
// rising time order, since each expected change depends on the calls before it.
struct ScheduleCase {
    const char* name;
    Pattern pattern;
    int repeat;
    std::vector<Moment> moments;
    bool finishedAtEnd;
};

TEST(VibrationScheduleTest, MotorFollowsThePatternOverTime) {
    // Worked example: {0, 20, 10, 5, 100, 30} pulses at 0-20, 30-35 and 135-165 ms. A frame at 40
    // finds the motor still on from the first pulse and reports off, the second pulse is dropped,
    // and a frame at 140 gets the 25 ms left of the third. With {0, 10, 30, 20} and repeat 2, the
    // pulse at 40-60 is followed by the 30 ms wait again, so the next one starts at 90.
    const ScheduleCase cases[] = {
        {"one pulse at once", {0, 25}, -1, {{0, 25}, {10, -1}, {24, -1}, {25, 0}, {500, -1}}, true},
        {"error pattern", {0, 20, 80, 20}, -1, {{0, 20}, {20, 0}, {99, -1}, {100, 20}, {120, 0}}, true},
        {"late frames shorten the pulse", {0, 20, 80, 20}, -1, {{0, 20}, {50, 0}, {110, 10}, {200, 0}}, true},
        {"a pulse missed whole between frames", {0, 20, 10, 5, 100, 30}, -1, {{0, 20}, {40, 0}, {140, 25}}, false},
        {"back-to-back pulses restart the motor", {0, 20, 0, 20}, -1, {{0, 20}, {20, 20}, {40, 0}}, true},
        {"waits only", {50, 0, 50}, -1, {{0, -1}, {49, -1}, {200, -1}}, true},
        {"empty", {}, -1, {{0, -1}}, true},
        {"repeat from the start", {100, 50}, 0, {{0, -1}, {100, 50}, {150, 0}, {250, 50}, {300, 0}}, false},
        // 1,000,000 ms is 6666 whole loops of 150 ms plus 100 ms: the start of a pulse.
        {"a long gap keeps the loop's phase", {100, 50}, 0, {{0, -1}, {1'000'000, 50}, {1'000'050, 0}}, false},
        {"repeat from the middle", {0, 10, 30, 20}, 2, {{0, 10}, {10, 0}, {40, 20}, {60, 0}, {90, 20}}, false},
        {"endless pulse", {0, kMax}, -1, {{0, kMax}, {1'000'000'000, -1}}, false},
        {"endless wait", {kMax, 10}, -1, {{0, -1}, {1'000'000'000, -1}}, false},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        rg::VibrationSchedule schedule(c.pattern, c.repeat);
        for (const Moment& m : c.moments) {
            SCOPED_TRACE("at " + std::to_string(m.atMs));
            const auto step = schedule.Advance(m.atMs);
            if (m.change < 0) {
                EXPECT_FALSE(step.has_value());
            } else {
                // ASSERT rather than EXPECT, because the lines below dereference the optional.
                ASSERT_TRUE(step.has_value());
                EXPECT_EQ(step->on, m.change > 0);
                EXPECT_EQ(step->lengthMs, m.change > 0 ? m.change : 0);
            }
        }
        EXPECT_EQ(schedule.Finished(), c.finishedAtEnd);
    }
}

TEST(VibrationScheduleTest, RejectsPatternsADeviceWouldRefuse) {
    // An index equal to the pattern's size is already outside, so {0, 10} refuses 2 and an empty
    // pattern refuses even 0. {10, 0, 0} with repeat 1 would loop over 0 + 0 ms, so time would
    // never advance through the loop.
    const struct {
        Pattern pattern;
        int repeat;
        const char* messagePart;
    } cases[] = {
        {{0, -5}, -1, "negative"}, {{0, 10}, 2, "outside"},      {{0, 10}, 5, "outside"},
        {{}, 0, "outside"},        {{10, 0, 0}, 1, "no length"},
    };
    for (const auto& c : cases) {
        try {
            rg::VibrationSchedule schedule(c.pattern, c.repeat);
            ADD_FAILURE() << "accepted a pattern of " << c.pattern.size() << " with repeat " << c.repeat;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

TEST(HeadlessVibratorTest, RecordsAcceptedPatternsAndReportsConfiguredFailures) {
    rg::HeadlessVibrator vibrator;
    EXPECT_FALSE(vibrator.HasVibrator());
    vibrator.SetHasVibrator(true);
    EXPECT_TRUE(vibrator.HasVibrator());

    vibrator.Vibrate({0, 25}, -1);
    vibrator.Vibrate({0, 20, 80, 20}, -1);
    EXPECT_THROW(vibrator.Vibrate({0, -1}, -1), std::runtime_error);
    vibrator.Vibrate({0, 500}, -1);
    // The refused {0, -1} is absent, so a pattern is checked before it is recorded, and a refusal
    // does not block later ones.
    EXPECT_EQ(vibrator.Played(), (std::vector<Pattern>{{0, 25}, {0, 20, 80, 20}, {0, 500}}));

    vibrator.SetFailure("service not available");
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // two would have different types and could not share one initializer list.
    for (auto call : {+[](rg::Vibrator& v) { v.HasVibrator(); }, +[](rg::Vibrator& v) { v.Vibrate({0, 5}, -1); }}) {
        try {
            call(vibrator);
            ADD_FAILURE() << "no failure reported";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "service not available");
        }
    }
    EXPECT_EQ(vibrator.Played().size(), 3u);
    vibrator.SetFailure("");
    EXPECT_TRUE(vibrator.HasVibrator());
}

TEST(HeadlessVibratorTest, DeviceSlotHoldsTheApplicationsVibrator) {
    rg::HeadlessVibrator vibrator(true);
    rg::Vibrator::SetDevice(&vibrator);
    EXPECT_EQ(rg::Vibrator::Device(), &vibrator);
    // The slot keeps a raw pointer to a local object, so it must be emptied before the test ends.
    rg::Vibrator::SetDevice(nullptr);
    EXPECT_EQ(rg::Vibrator::Device(), nullptr);
}

// A virtual game controller whose rumble calls are recorded.
class SdlVibratorTest : public ::testing::Test {
protected:
    struct Rumble {
        int64_t atMs;
        Uint16 low;
        Uint16 high;
        bool operator==(const Rumble&) const = default;
    };

    void SetUp() override {
        vibrator = std::make_unique<rg::SdlVibrator>([this] { return nowMs; });
        try {
            // Serves as a probe: if it throws, the test is skipped, though TearDown still runs.
            vibrator->HasVibrator();
        } catch (const std::runtime_error& e) {
            GTEST_SKIP() << "SDL game controllers unavailable here: " << e.what();
        }
    }
    void TearDown() override {
        // Goes from the last index down, because detaching a joystick shifts the indices after it.
        // Each virtual pad holds a pointer to this fixture and must not outlive it.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        // Members are destroyed in reverse order, so without this reset rumbles would be gone
        // before the vibrator.
        vibrator.reset();
    }

    int AttachController(bool withRumble) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        desc.userdata = this;
        if (withRumble) {
            desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
                auto* test = static_cast<SdlVibratorTest*>(self);
                test->rumbles.push_back({test->nowMs, low, high});
                return 0;
            };
        }
        // The result is a device index, valid only until the set of joysticks changes, or negative
        // on failure.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }

    // Runs the frames of a 10 ms frame clock up to the given time.
    void RunUntil(int64_t ms) {
        while (nowMs < ms) {
            nowMs += 10;
            vibrator->Update();
        }
    }

    int64_t nowMs = 1000;
    std::unique_ptr<rg::SdlVibrator> vibrator;
    std::vector<Rumble> rumbles;
};

// No Update runs here, so HasVibrator itself must notice pads that come and go. ControllerCount
// also counts pads without rumble.
TEST_F(SdlVibratorTest, HasVibratorExactlyWhileARumbleControllerIsConnected) {
    EXPECT_FALSE(vibrator->HasVibrator());
    AttachController(false);
    EXPECT_FALSE(vibrator->HasVibrator());
    EXPECT_EQ(vibrator->ControllerCount(), 1);
    const int rumbleIndex = AttachController(true);
    EXPECT_TRUE(vibrator->HasVibrator());
    EXPECT_EQ(vibrator->ControllerCount(), 2);
    SDL_JoystickDetachVirtual(rumbleIndex);
    EXPECT_FALSE(vibrator->HasVibrator());
    EXPECT_EQ(vibrator->ControllerCount(), 1);
}

TEST_F(SdlVibratorTest, PatternPlaysAsTimedRumbles) {
    AttachController(true);
    ASSERT_TRUE(vibrator->HasVibrator());
    vibrator->Vibrate({0, 20, 80, 20}, -1);
    RunUntil(1300);
    // The first rumble carries 1000, before RunUntil's first frame at 1010, so Vibrate itself
    // starts the motor.
    const std::vector<Rumble> expected = {{1000, 0xFFFF, 0xFFFF}, {1020, 0, 0}, {1100, 0xFFFF, 0xFFFF}, {1120, 0, 0}};
    EXPECT_EQ(rumbles, expected);
    EXPECT_EQ(vibrator->Played(), (std::vector<Pattern>{{0, 20, 80, 20}}));
}

TEST_F(SdlVibratorTest, NewPatternAndCancelStopTheOneInProgress) {
    AttachController(true);
    vibrator->Vibrate({0, 1000}, -1);
    RunUntil(1050);
    vibrator->Vibrate({100, 30}, -1);  // stops at once, pulses 100 ms later
    RunUntil(1300);
    vibrator->Vibrate({0, 50, 50}, 0);  // endless until cancelled
    RunUntil(1420);
    vibrator->Cancel();
    // The cancelled loop would have pulsed again at 1500; running past that shows it is really
    // gone.
    RunUntil(1600);
    const std::vector<Rumble> expected = {{1000, 0xFFFF, 0xFFFF}, {1050, 0, 0}, {1150, 0xFFFF, 0xFFFF}, {1180, 0, 0},
                                          {1300, 0xFFFF, 0xFFFF}, {1350, 0, 0}, {1400, 0xFFFF, 0xFFFF}, {1420, 0, 0}};
    EXPECT_EQ(rumbles, expected);
}

TEST_F(SdlVibratorTest, WithoutControllerPatternsAreRecordedOnlyAndBadOnesThrow) {
    vibrator->Vibrate({0, 25}, -1);
    RunUntil(1100);
    EXPECT_THROW(vibrator->Vibrate({0, 25}, 7), std::runtime_error);
    EXPECT_EQ(vibrator->Played(), (std::vector<Pattern>{{0, 25}}));
    // A controller plugged in later plays the next pattern.
    AttachController(true);
    vibrator->Vibrate({0, 25}, -1);
    RunUntil(1200);
    // The 25 ms pulse ends at 1125, which the 10 ms frames see at 1130.
    EXPECT_EQ(rumbles, (std::vector<Rumble>{{1100, 0xFFFF, 0xFFFF}, {1130, 0, 0}}));
}

}  // namespace
