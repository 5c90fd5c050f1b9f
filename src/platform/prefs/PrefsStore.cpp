#include "platform/prefs/PrefsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/core/Log.h"

namespace rg {
namespace {

std::string ErrnoText() { return std::strerror(errno); }

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Text that is not valid UTF-8 cannot be stored in JSON: invalid bytes become U+FFFD.
std::string ValidUtf8(const std::string& text) {
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

void SyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path file) : file_(std::move(file)) {
    if (!file_.empty()) Load();
}

void PrefsStore::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;

    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        SetAside("cannot be read (" + ErrnoText() + ")");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        SetAside("cannot be read");
        return;
    }
    nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        SetAside("is damaged");
        return;
    }
    values_ = std::move(parsed);
}

void PrefsStore::SetAside(const std::string& reason) {
    values_ = nlohmann::json::object();
    const std::string base = file_.string() + ".damaged-" + Timestamp();
    std::filesystem::path aside = base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        Log::Warning("Preferences file " + file_.string() + " " + reason + " and could not be set aside (" +
                     ec.message() + "); starting from defaults");
    } else {
        Log::Warning("Preferences file " + file_.string() + " " + reason + "; set aside as " + aside.string() +
                     ", starting from defaults");
    }
}

void PrefsStore::Persist() {
    if (file_.empty()) return;
    const std::filesystem::path dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    std::string tempName = (dir / (file_.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) {
        Log::Warning("Preferences could not be written to " + file_.string() + " (" + ErrnoText() + ")");
        return;
    }
    const std::string data = values_.dump(2) + "\n";
    const bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
    const std::string writeError = written ? "" : ErrnoText();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(tempName.c_str());
        Log::Warning("Preferences could not be written to " + file_.string() + " (" +
                     (written ? ErrnoText() : writeError) + ")");
        return;
    }
    if (::rename(tempName.c_str(), file_.c_str()) != 0) {
        const std::string error = ErrnoText();
        ::unlink(tempName.c_str());
        Log::Warning("Preferences could not be written to " + file_.string() + " (" + error + ")");
        return;
    }
    SyncDirectory(dir);
}

bool PrefsStore::HasKey(const std::string& key) const { return values_.contains(key); }

int PrefsStore::GetInt(const std::string& key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !it->is_number_integer()) return def;
    if (it->is_number_unsigned()) {
        const auto v = it->get<uint64_t>();
        return v <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : def;
    }
    const auto v = it->get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(v);
}

std::string PrefsStore::GetString(const std::string& key, const std::string& def) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !it->is_string()) return def;
    return it->get<std::string>();
}

void PrefsStore::SetInt(const std::string& key, int value) {
    values_[key] = value;
    writes_.push_back({{"key", key}, {"value", value}});
    Persist();
}

void PrefsStore::SetString(const std::string& key, const std::string& value) {
    const std::string valid = ValidUtf8(value);
    values_[key] = valid;
    writes_.push_back({{"key", key}, {"value", valid}});
    Persist();
}

void PrefsStore::DeleteKey(const std::string& key) {
    writes_.push_back({{"key", key}, {"deleted", true}});
    if (values_.erase(key) > 0) Persist();
}

nlohmann::json PrefsStore::Dump() const { return values_; }

std::filesystem::path PrefsStore::DefaultPath() {
    std::filesystem::path dataHome;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        dataHome = xdg;
    } else {
        std::filesystem::path home;
        if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
            home = h;
        } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
            home = pw->pw_dir;
        } else {
            home = ".";
        }
        dataHome = home / ".local" / "share";
    }
    return dataHome / "rollguard" / "prefs.json";
}

}  // namespace rg
