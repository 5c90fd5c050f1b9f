#include "platform/app/Application.h"

#include "Version.h"

namespace rg {
namespace {

struct AppState {
    bool quit = false;
    bool canQuit = true;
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
std::string Application::Version() { return ROLLGUARD_VERSION; }
std::string Application::SystemLanguage() { return State().language; }
void Application::SetSystemLanguage(const std::string& code) { State().language = code; }
Services& Application::Get() { return State().services; }
void Application::ResetForTests() {
    State().quit = false;
    State().canQuit = true;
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
