/*
 * Keeps integer and string preferences in a map and mirrors them to one JSON file. Construction
 * loads the file, and each change to the map rewrites it whole through Persist. Load has two ways
 * out of trouble: a path that cannot be opened as a regular file is left alone and file_ is
 * cleared, which turns every later Persist into a no-op; a file that opens but cannot be read or
 * parsed is renamed aside, and file_ stays set so later changes write to the original path.
 */
#include "platform/prefs/PrefsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/Facades.h"
#include "platform/app/XdgDirs.h"
#include "platform/core/AtomicFile.h"

namespace rg {
namespace {

std::string ErrnoText() { return std::strerror(errno); }

// Local time as eight digits, a dash and six digits: 15 characters and the terminator, well inside
// the 32-byte buffer for four-digit years.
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
    // The round trip through JSON text does the replacing: dump with the default handler would
    // throw on an invalid byte, and parsing the result strips the quotes and escapes again.
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

using Values = std::map<std::string, PrefsValue, std::less<>>;

// Builds a flat object of integers and strings; stops at the first value of any other shape, so
// nesting of any depth costs nothing. A key given twice keeps its last value.
class FlatObjectReader : public nlohmann::json_sax<nlohmann::json> {
public:
    Values result;

    // Returning false from a callback makes sax_parse stop and return false, which is how every
    // unsupported shape is refused.
    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t v) override { return Store(int64_t{v}); }
    // The parser reports non-negative integers here and negative ones as number_integer, so a 7
    // that SetInt stored as int64_t is a uint64_t after a reload. GetInt therefore handles both.
    bool number_unsigned(number_unsigned_t v) override { return Store(uint64_t{v}); }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool string(string_t& v) override { return Store(std::move(v)); }
    bool binary(binary_t&) override { return false; }
    // Only the first object is accepted. A nested one finds started_ already true and ends the
    // parse.
    bool start_object(std::size_t) override { return !started_ && (started_ = true); }
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool Store(PrefsValue v) {
        if (!started_) return false;  // a bare value is no object
        result.insert_or_assign(key_, std::move(v));
        return true;
    }
    bool started_ = false;
    std::string key_;
};

// Nothing unless `text` is one JSON object whose values are all integers or strings.
std::optional<Values> ParseFlatObject(const std::string& text) {
    FlatObjectReader reader;
    if (!nlohmann::json::sax_parse(text, &reader)) return std::nullopt;
    // The move has to be explicit, since a member of a local is not moved implicitly on return.
    return std::move(reader.result);
}

// Opens a regular file for reading without ever blocking (a FIFO or a device at the path is
// refused, not waited on); -1 with `why` filled otherwise.
int OpenRegularFile(const std::filesystem::path& file, std::string& why) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot be read (" + ErrnoText() + ")";
        return -1;
    }
    struct stat info {};
    // The type is checked on the open descriptor, not the path, so the file that passes is the one
    // that gets read even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = "is not a regular file";
        return -1;
    }
    return fd;
}

bool ReadAll(int fd, std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            // A signal interrupted the read before any data arrived; nothing is lost by trying
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

// A temporary file of ours is FILE.tmp- plus mkostemp's six characters.
bool IsTemporaryName(const std::filesystem::directory_entry& entry, const std::string& prefix) {
    const std::string name = entry.path().filename().string();
    std::error_code ec;
    // For prefs.json the prefix has 15 characters, so only names of exactly 21 match. The
    // error_code overload keeps a file that vanishes during the scan from throwing.
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 && entry.is_regular_file(ec);
}

// A writer holds a lock on its temporary file until the rename; one nobody holds is a leftover.
bool RemoveIfAbandoned(const std::filesystem::path& temporary) {
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // LOCK_NB makes flock fail at once when a writer holds the lock. When it succeeds, the lock is
    // kept through the unlink and released by the close.
    const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = abandoned && ::unlink(temporary.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path file) : file_(std::move(file)) {
    if (!file_.empty()) Load();
}

void PrefsStore::Load() {
    // Runs before the file itself is looked at, so leftovers go even when the first write was
    // interrupted and no preferences file exists yet.
    RemoveLeftoverTemporaries();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file_, ec);
    // A missing file is a normal first run: the map stays empty, file_ stays set and the first
    // change creates the file.
    if (status.type() == std::filesystem::file_type::not_found) return;
    if (status.type() != std::filesystem::file_type::regular) {
        KeepInMemory("is not a regular file");
        return;
    }
    std::string why;
    const int fd = OpenRegularFile(file_, why);
    if (fd < 0) {
        KeepInMemory(why);
        return;
    }
    std::string text;
    const bool read = ReadAll(fd, text);
    ::close(fd);
    if (!read) {
        SetAside("cannot be read (" + ErrnoText() + ")");
        return;
    }
    std::optional<Values> parsed = ParseFlatObject(text);
    if (!parsed) {
        SetAside("is damaged");
        return;
    }
    // Values are taken over only after the whole text parsed, so a damaged file never contributes
    // some of its keys.
    values_ = std::move(*parsed);
}

void PrefsStore::KeepInMemory(const std::string& reason) {
    Log::Warning("Preferences file " + file_.string() + " " + reason +
                 "; it is left as it is and preferences are kept for this run only");
    file_.clear();
}

void PrefsStore::RemoveLeftoverTemporaries() {
    // A bare file name has an empty parent path, which cannot be iterated; its directory is the
    // current one.
    const std::filesystem::path dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    const std::string prefix = file_.filename().string() + ".tmp-";
    std::error_code ec;
    // With the error_code a directory that does not exist yet yields an end iterator, and the loop
    // is skipped instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (IsTemporaryName(entry, prefix) && RemoveIfAbandoned(entry.path()))
            Log::Info("Preferences: removed " + entry.path().string() + ", left by an interrupted write");
    }
}

void PrefsStore::SetAside(const std::string& reason) {
    values_.clear();
    const std::string base = file_.string() + ".damaged-" + Timestamp();
    std::filesystem::path aside = base;
    std::error_code ec;
    // Files set aside within the same second get -1, -2 and so on after the timestamp, so the
    // rename does not replace an earlier one.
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
    // SetString has cleaned the values but keys are stored as given, so the replace handler is
    // still needed to keep dump from throwing on them.
    const std::string data = Dump().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::string error;
    if (!WriteFileAtomically(file_, data, error)) Log::Warning("Preferences could not be written: " + error);
}

bool PrefsStore::HasKey(const std::string& key) const { return values_.contains(key); }

int PrefsStore::GetInt(const std::string& key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    // A stored number outside int's range counts as absent: 3000000000 gives def, not a wrapped
    // value.
    if (const auto* v = std::get_if<int64_t>(&it->second))
        return *v >= std::numeric_limits<int>::min() && *v <= std::numeric_limits<int>::max() ? static_cast<int>(*v)
                                                                                              : def;
    if (const auto* v = std::get_if<uint64_t>(&it->second))
        return *v <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(*v) : def;
    return def;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* text = std::get_if<std::string>(&it->second);
    return text ? *text : def;
}

void PrefsStore::SetInt(const std::string& key, int value) {
    values_.insert_or_assign(key, int64_t{value});
    // The call is logged in writes_ as well, whether or not the value differs from the one before.
    writes_.push_back({key, int64_t{value}});
    Persist();
}

void PrefsStore::SetString(const std::string& key, const std::string& value) {
    const std::string valid = ValidUtf8(value);
    values_.insert_or_assign(key, valid);
    writes_.push_back({key, valid});
    Persist();
}

void PrefsStore::DeleteKey(const std::string& key) {
    // Logged with no value even when the key is absent; the file is rewritten only if something
    // was erased.
    writes_.push_back({key, std::nullopt});
    if (values_.erase(key) > 0) Persist();
}

nlohmann::json PrefsStore::Dump() const {
    nlohmann::json out = nlohmann::json::object();
    // The visitor assigns whichever type the variant holds, so integers stay JSON numbers and
    // strings stay strings, the flat shape ParseFlatObject accepts.
    for (const auto& entry : values_) std::visit([&](const auto& v) { out[entry.first] = v; }, entry.second);
    return out;
}

std::filesystem::path PrefsStore::DefaultPath() { return XdgBaseDir(XdgKind::Data) / "rollguard" / "prefs.json"; }

}  // namespace rg
