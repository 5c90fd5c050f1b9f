// Full screen and back on a bare X server (no window manager, so nobody acts on the window's
// full-screen request): the drawable covers the display and comes back to the window, and the
// size remembered in the prefs is the window's, not the display's. Runs on an Xvfb of its own;
// skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "app/host/WindowPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/window/Window.h"

namespace {

constexpr rg::WindowSize kScreen{1280, 1024};

// An X server of this test's own; `display` is empty when none could start.
class BareXServer {
public:
    BareXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(kScreen.w) + "x" + std::to_string(kScreen.h) + "x24";
            // It picks a free display and writes its number on `fd` once it takes clients.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c = 0;
        std::string number;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    ~BareXServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::string display;

private:
    pid_t pid_ = -1;
};

rg::WindowSize Drawable(const rg::Window& window) {
    rg::WindowSize size;
    window.DrawableSize(size.w, size.h);
    return size;
}

// Handles the window's events until `done` holds; false when it does not within a long while.
bool PollUntil(rg::Window& window, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        window.PollEvents(false);
        if (done()) return true;
        std::this_thread::yield();
    }
    return false;
}

// Full screen and back, twice, with the window's size remembered after each change; the first
// thing that went wrong, or nothing.
std::string RoundTrips() {
    rg::WindowOptions options;
    options.vsync = false;
    std::string error;
    auto window = rg::Window::Open(options, error);
    if (!window) return "no window: " + error;
    if (window->VideoDriver() != "x11") return "drawn with " + window->VideoDriver();
    const rg::WindowSize windowed{540, 960};
    if (!PollUntil(*window, [&] { return Drawable(*window) == windowed; })) return "the window never showed";

    AppOptions given;
    given.windowSizeGiven = true;  // 540 x 960, as the window is
    rg::PrefsStore prefs;
    const auto start = WindowMemory::Clock::now();
    WindowMemory memory(*window, prefs, given, start);
    auto remembered = [&](int step) {
        const auto at = start + step * 4 * WindowMemory::kSettle;
        memory.Update(at, &prefs);                              // seen changed now,
        memory.Update(at + WindowMemory::kSettle * 2, &prefs);  // and held still since
        return WindowState{{prefs.GetInt(WindowPrefs::kWidth), prefs.GetInt(WindowPrefs::kHeight)},
                           prefs.GetInt(WindowPrefs::kFullscreen) != 0};
    };
    for (int step = 1; step <= 4; ++step) {
        const bool full = step % 2 == 1;
        const std::string when = (full ? "in full screen, step " : "back in the window, step ") + std::to_string(step);
        window->ToggleFullscreen();
        const rg::WindowSize wanted = full ? kScreen : windowed;
        if (!PollUntil(*window, [&] { return Drawable(*window) == wanted; })) {
            const rg::WindowSize got = Drawable(*window);
            return when + ": drawn at " + std::to_string(got.w) + "x" + std::to_string(got.h);
        }
        if (window->Fullscreen() != full) return when + ": the window does not know its state";
        if (window->Size() != windowed) return when + ": the window's size is taken for the display's";
        const WindowState saved = remembered(step);
        if (saved != WindowState{windowed, full})
            return when + ": the prefs hold " + std::to_string(saved.size.w) + "x" + std::to_string(saved.size.h) +
                   (saved.fullscreen ? " full screen" : " windowed");
    }
    return {};
}

TEST(WindowFullScreen, WithoutAWindowManagerTheWindowCoversTheDisplayAndComesBack) {
    BareXServer server;
    if (server.display.empty()) GTEST_SKIP() << "no Xvfb to run a bare X server";
    // The window lives in a child process: the GL and D-Bus libraries of the X11 driver keep
    // allocations for the life of a process, which the leak check would count.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const std::string failure = RoundTrips();
        [[maybe_unused]] const ssize_t written = write(fds[1], failure.data(), failure.size());
        _exit(0);
    }
    close(fds[1]);
    std::string failure;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child died (status " << status << ")";
    EXPECT_EQ(failure, "");
}

}  // namespace
