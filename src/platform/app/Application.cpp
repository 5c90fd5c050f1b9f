/*
 * Keeps the application's flags, language, services and focus handler in the current engine
 * context, with static methods as the way in. No value is cached here, so each call acts on
 * whichever context is current at that moment.
 */
#include "platform/Facades.h"

#include <utility>

#include "Version.h"
#include "platform/core/EngineContext.h"

namespace rg {
namespace {

ApplicationState& State() { return EngineContext::Current().application; }

}  // namespace

void Application::Quit() { State().quit = true; }
bool Application::QuitRequested() { return State().quit; }
bool Application::CanQuit() { return State().canQuit; }
void Application::SetCanQuit(bool canQuit) { State().canQuit = canQuit; }
bool Application::QuitLeavesPage() { return State().quitLeavesPage; }
void Application::SetQuitLeavesPage(bool leaves) { State().quitLeavesPage = leaves; }
bool Application::CanWatchLastGame() { return State().canWatchLastGame; }
void Application::SetCanWatchLastGame(bool can) { State().canWatchLastGame = can; }
// Where watching is not offered the request stays false, and it also clears one still pending.
void Application::RequestWatchLastGame() { State().watchLastGame = State().canWatchLastGame; }
// Reads and clears in one step, so one request is taken once.
bool Application::TakeWatchLastGameRequest() { return std::exchange(State().watchLastGame, false); }
std::string Application::Version() { return ROLLGUARD_VERSION; }
std::string Application::SystemLanguage() { return State().language; }
void Application::SetSystemLanguage(const std::string& code) { State().language = code; }
Services& Application::Get() { return State().services; }

void Application::SetFocusLostHandler(std::function<void()> handler) { State().focusLost = std::move(handler); }
void Application::NotifyFocusLost() {
    // An empty std::function throws when called, so a context without a handler is passed over.
    if (State().focusLost) State().focusLost();
}

// The window's size belongs to the player (and the page's to the browser): a request is not applied.
void Screen::SetResolution(int, int, bool) {}

}  // namespace rg
