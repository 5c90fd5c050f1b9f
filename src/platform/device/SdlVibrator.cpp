/*
 * Plays vibration patterns on the game controllers SDL reports, all rumbling controllers together.
 * Vibrate builds a schedule and notes the start time; Update, called repeatedly, asks the schedule
 * what is due at the elapsed time and passes it to Apply. The controller list is refreshed before
 * each use, so controllers may come and go while a pattern plays.
 */
#include "platform/device/Vibrator.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/Facades.h"

namespace rg {
namespace {

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SdlVibrator

SdlVibrator::SdlVibrator(Clock clock) : clock_(clock ? std::move(clock) : Clock(SteadyMs)) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        subsystemUp_ = true;
        RefreshControllers();
    } else {
        // Construction still succeeds; HasVibrator and Vibrate throw this message later.
        initError_ = std::string("game controllers unavailable: ") + SDL_GetError();
    }
}

SdlVibrator::~SdlVibrator() {
    if (Device() == this) SetDevice(nullptr);
    if (!subsystemUp_) return;
    // Closing a controller stops its rumble.
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlVibrator::RefreshControllers() {
    if (!subsystemUp_) return;
    // Detached controllers are closed as they leave the list, so the destructor does not close
    // them again.
    std::erase_if(controllers_, [](SDL_GameController* c) {
        if (SDL_GameControllerGetAttached(c)) return false;
        SDL_GameControllerClose(c);
        return true;
    });
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        // The index i shifts as devices come and go, so open controllers are recognised by their
        // instance id.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        const bool open = std::any_of(controllers_.begin(), controllers_.end(), [id](SDL_GameController* c) {
            return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
        });
        if (open) continue;
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) controllers_.push_back(c);
    }
}

bool SdlVibrator::AnyRumble() const {
    return std::any_of(controllers_.begin(), controllers_.end(),
                       [](SDL_GameController* c) { return SDL_GameControllerHasRumble(c) == SDL_TRUE; });
}

bool SdlVibrator::HasVibrator() {
    if (!subsystemUp_) throw std::runtime_error(initError_);
    RefreshControllers();
    return AnyRumble();
}

bool SdlVibrator::Apply(const VibrationSchedule::Step& step) {
    const Uint16 strength = step.on ? 0xFFFF : 0;
    // An endless step is longer than Uint32 holds, so it is cut to the largest value.
    const auto ms = static_cast<Uint32>(std::clamp<int64_t>(step.lengthMs, 0, std::numeric_limits<Uint32>::max()));
    bool anyPlayed = false;
    bool anyTried = false;
    for (SDL_GameController* c : controllers_) {
        if (!SDL_GameControllerHasRumble(c)) continue;
        anyTried = true;
        if (SDL_GameControllerRumble(c, strength, strength, ms) == 0) anyPlayed = true;
    }
    // One controller playing is enough, and having none that can rumble is no failure.
    return anyPlayed || !anyTried;
}

void SdlVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    if (!subsystemUp_) throw std::runtime_error(initError_);
    // Built first, so a bad pattern throws while the previous vibration is left running.
    VibrationSchedule next(pattern, repeat);
    played_.push_back(pattern);
    // Cancel also refreshes the controller list that AnyRumble reads next.
    Cancel();
    if (!AnyRumble()) return;
    schedule_ = std::move(next);
    startMs_ = clock_();
    // With {0, 200} the motor starts here, for 200 ms; a pattern that opens with a wait yields no
    // step yet and starts from Update.
    if (const auto step = schedule_.Advance(0); step && !Apply(*step)) {
        schedule_ = VibrationSchedule();
        throw std::runtime_error(std::string("controller rumble failed: ") + SDL_GetError());
    }
}

void SdlVibrator::Cancel() {
    RefreshControllers();
    if (schedule_.Finished()) return;
    schedule_ = VibrationSchedule();
    Apply({false, 0});
}

void SdlVibrator::Update() {
    if (schedule_.Finished()) return;
    RefreshControllers();
    const auto step = schedule_.Advance(std::max<int64_t>(0, clock_() - startMs_));
    if (step && !Apply(*step)) {
        Log::Warning(std::string("controller rumble failed: ") + SDL_GetError());
        // Dropping the schedule keeps the same failure from being logged on every update.
        schedule_ = VibrationSchedule();
    }
}

}  // namespace rg
