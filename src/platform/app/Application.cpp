#include "platform/app/Application.h"

#include <utility>

#include "Version.h"

namespace rg {
namespace {

struct AppState {
    bool quit = false;
    bool canQuit = true;
    bool canWatchLastGame = false;
    bool watchLastGame = false;
    std::string language;
    Services services;
    int requestedW = 0, requestedH = 0;
    std::function<void()> focusLost;
};

AppState& State() {
    static AppState state;
    return state;
}

}  // namespace

void Application::Quit() { State().quit = true; }
bool Application::QuitRequested() { return State().quit; }
bool Application::CanQuit() { return State().canQuit; }
void Application::SetCanQuit(bool canQuit) { State().canQuit = canQuit; }
bool Application::CanWatchLastGame() { return State().canWatchLastGame; }
void Application::SetCanWatchLastGame(bool can) { State().canWatchLastGame = can; }
void Application::RequestWatchLastGame() { State().watchLastGame = State().canWatchLastGame; }
bool Application::TakeWatchLastGameRequest() { return std::exchange(State().watchLastGame, false); }
std::string Application::Version() { return ROLLGUARD_VERSION; }
std::string Application::SystemLanguage() { return State().language; }
void Application::SetSystemLanguage(const std::string& code) { State().language = code; }
Services& Application::Get() { return State().services; }
void Application::ResetForTests() {
    State().quit = false;
    State().canQuit = true;
    State().canWatchLastGame = false;
    State().watchLastGame = false;
    State().requestedW = State().requestedH = 0;
    State().focusLost = nullptr;
}

void Application::SetFocusLostHandler(std::function<void()> handler) { State().focusLost = std::move(handler); }
void Application::NotifyFocusLost() {
    if (State().focusLost) State().focusLost();
}

void Screen::SetResolution(int w, int h, bool) {
    State().requestedW = w;
    State().requestedH = h;
}
int Screen::RequestedWidth() { return State().requestedW; }
int Screen::RequestedHeight() { return State().requestedH; }

}  // namespace rg
