// A headless menu frame while the leaderboard fetch is in flight (a service that accepts the
// connection and never answers) against the same frame with no request left (a closed port).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/runtime/GameRuntime.h"
#include "platform/Facades.h"
#include "platform/http/Http.h"

namespace {

// A loopback socket on a free port: listening without ever accepting, or not listening at all.
class Socket {
public:
    explicit Socket(bool listen) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        if (listen) ::listen(fd_, 16);
    }
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port = 0;

private:
    int fd_ = -1;
};

std::unique_ptr<GameRuntime> MakeRuntime(int port) {
    const auto dir = std::filesystem::temp_directory_path() / "rollguard-bench-leaderboard";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:" << port
                                         << "/lb/\"\npublic_code = \"0123456789abcdef01234567\"\n";
    std::ofstream(dir / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.mode = std::string("menu");
    options.lang = std::string("en");  // a literal assignment trips GCC 12's -Wmaybe-uninitialized at -O3
    options.settingsFile = (dir / "settings.toml").string();
    options.prefsFile = (dir / "prefs.json").string();
    std::string error;
    rg::Log::SetMinimumLevel(rg::LogLevel::Warning);
    return GameRuntime::Create(options, error);
}

void MenuFrames(benchmark::State& state, bool inFlight) {
    Socket socket(inFlight);
    auto runtime = MakeRuntime(socket.port);
    if (!runtime || socket.port == 0) {
        state.SkipWithError("no runtime or no loopback port");
        return;
    }
    for (int i = 0; i < 120; ++i) runtime->Frame(1.0f / 60);
    rg::Http& http = *rg::Application::Get().http;
    http.WaitIdle(inFlight ? 0.2 : 5);
    if (http.Busy() != inFlight) {
        state.SkipWithError(inFlight ? "the request ended" : "the request is still in flight");
        return;
    }
    for (auto _ : state) runtime->Frame(1.0f / 60);
    state.counters["inFlight"] = http.Busy() ? 1 : 0;
    state.counters["requests"] = static_cast<double>(http.SentUrls().size());
}

void BM_MenuFrameNoRequest(benchmark::State& state) { MenuFrames(state, false); }
void BM_MenuFrameRequestInFlight(benchmark::State& state) { MenuFrames(state, true); }
// The same number of frames in both, so both play the same stretch of the same seeded menu game.
BENCHMARK(BM_MenuFrameNoRequest)->Unit(benchmark::kMicrosecond)->Iterations(20000)->Repetitions(5);
BENCHMARK(BM_MenuFrameRequestInFlight)->Unit(benchmark::kMicrosecond)->Iterations(20000)->Repetitions(5);

// What the per-frame poll itself costs with one request waiting on a silent service.
void BM_HttpPollInFlight(benchmark::State& state) {
    Socket socket(true);
    auto http = rg::MakeCurlHttp({});
    const auto request = http->Get("http://127.0.0.1:" + std::to_string(socket.port) + "/lb/x/pipe");
    http->WaitIdle(0.2);
    if (request->Done()) {
        state.SkipWithError("the request ended");
        return;
    }
    for (auto _ : state) http->Poll();
}
BENCHMARK(BM_HttpPollInFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
