#include "StaticFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "HttpExchange.h"

namespace lbserver {

namespace {

constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// The path's segments, or nullopt when one could step out or hide: "..", ".", empty inside, a
// leading dot, a backslash or a NUL.
std::optional<std::filesystem::path> SafeRelative(std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return std::nullopt;
    std::string decoded = PercentDecode(requestPath.substr(1));
    if (decoded.empty() || decoded.back() == '/') decoded += "index.html";
    std::filesystem::path relative;
    for (const std::string_view segment : SplitPath(decoded)) {
        if (segment.empty() || segment.front() == '.' || segment.find('\\') != std::string_view::npos ||
            segment.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        relative /= segment;
    }
    return relative;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    if (std::filesystem::file_size(file, error) > kMaxFileBytes || error) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string ContentTypeFor(const std::filesystem::path& file) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".toml", "application/toml; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webp", "image/webp"},
        {".ttf", "font/ttf"},
        {".woff2", "font/woff2"},
        {".ogg", "audio/ogg"},
        {".webmanifest", "application/manifest+json"},
    };
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [suffix, type] : kTypes) {
        if (extension == suffix) return type;
    }
    return "application/octet-stream";
}

bool IsHashedAssetName(std::string_view fileName) {
    size_t run = 0;
    for (size_t i = 0; i < fileName.size(); ++i) {
        if (std::isxdigit(static_cast<unsigned char>(fileName[i]))) {
            ++run;
            continue;
        }
        const bool startsAfterMark = i >= run + 1 && (fileName[i - run - 1] == '.' || fileName[i - run - 1] == '-');
        if (fileName[i] == '.' && run >= 8 && startsAfterMark) return true;
        run = 0;
    }
    return false;
}

StaticFiles::StaticFiles(const std::filesystem::path& root) {
    std::error_code error;
    this->root = std::filesystem::canonical(root, error);
    if (error || !std::filesystem::is_directory(this->root)) {
        throw std::runtime_error("--web-root " + root.string() + " is not a folder");
    }
}

std::optional<StaticFile> StaticFiles::Find(std::string_view requestPath, bool acceptsGzip) const {
    const std::optional<std::filesystem::path> relative = SafeRelative(requestPath);
    if (!relative) return std::nullopt;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(root / *relative, error);
    if (error) return std::nullopt;
    // A symbolic link that leads out of the root is not served.
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end()) return std::nullopt;

    StaticFile found;
    std::optional<std::string> body;
    if (acceptsGzip) {
        body = ReadWhole(file.string() + ".gz");
        found.gzipped = body.has_value();
    }
    if (!body) body = ReadWhole(file);
    if (!body) return std::nullopt;
    found.body = std::move(*body);
    found.contentType = ContentTypeFor(file);
    const std::string name = file.filename().string();
    found.cacheControl = IsHashedAssetName(name) ? "public, max-age=31536000, immutable" : "no-cache";
    return found;
}

}  // namespace lbserver
