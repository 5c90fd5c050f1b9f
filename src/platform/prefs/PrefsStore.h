#pragma once
// A persistent key-value store of integers and strings, kept as one JSON object in a file.
// Every change reaches the disk at once and atomically (temporary file, fsync, rename), so a
// crash at any moment leaves either the old or the new file. A damaged file is set aside
// as FILE.damaged-<timestamp> with a warning and the store starts empty; anything but one flat
// object of integers and strings counts as damaged. A path that is not a regular file (FIFO,
// directory, device) is left untouched and the store lives in memory. A temporary file left by
// an interrupted write is removed at the next start. Constructed with an empty path, the store
// lives in memory only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace rg {

// A stored value: an integer (as read from the file, of any size) or a string.
using PrefsValue = std::variant<int64_t, uint64_t, std::string>;

// One change asked of the store; no value: the key was deleted.
struct PrefsWrite {
    std::string key;
    std::optional<PrefsValue> value;

    bool operator==(const PrefsWrite&) const = default;
};

class PrefsStore {
public:
    PrefsStore() = default;  // memory only
    explicit PrefsStore(std::filesystem::path file);

    bool HasKey(const std::string& key) const;
    // A missing key, or a value of the other type, reads as the default.
    int GetInt(const std::string& key, int def = 0) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;

    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);

    nlohmann::json Dump() const;  // the stored object, as it would be written
    // Every change asked for, in order.
    const std::vector<PrefsWrite>& Writes() const { return writes_; }

    bool MemoryOnly() const { return file_.empty(); }
    const std::filesystem::path& File() const { return file_; }

    // ($XDG_DATA_HOME or ~/.local/share)/rollguard/prefs.json
    static std::filesystem::path DefaultPath();

private:
    void Load();
    void SetAside(const std::string& reason);
    // Something other than a regular file is at the path: touch nothing, store nothing.
    void KeepInMemory(const std::string& reason);
    void RemoveLeftoverTemporaries();
    void Persist();

    std::filesystem::path file_;
    std::map<std::string, PrefsValue, std::less<>> values_;
    std::vector<PrefsWrite> writes_;
};

}  // namespace rg
