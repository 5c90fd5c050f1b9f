/*
 * Turns a request path and its headers into a file's body and response headers, or into nothing.
 * Find decodes and checks the path, resolves it under root_, swaps in a compressed twin when the
 * client accepts one, then builds the validators from the stat data of the file to be sent. The
 * body is read last, and not at all when a validator matches. The constructor makes root_
 * canonical, and Inside relies on that form for its prefix test.
 */
#include "StaticFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "HttpExchange.h"

namespace lbserver {

namespace {

// 64 MiB, or 67,108,864 bytes. Find holds a body whole in memory, so a larger file is treated as
// not found.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// The path's segments, or nullopt when one could step out or hide: "..", ".", empty inside, a
// leading dot, a backslash or a NUL.
std::optional<std::filesystem::path> SafeRelative(std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return std::nullopt;
    // Decoding comes before the split, so an escaped dot or slash is judged as the character it
    // stands for: "%2e%2e" meets the leading-dot test as "..".
    std::string decoded = PercentDecode(requestPath.substr(1));
    // "/" leaves an empty string and becomes "index.html"; "/docs/" becomes "docs/index.html".
    // "/docs" gets no such help and fails later, in Inside, if it is a folder.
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
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) return std::nullopt;
    return text.str();
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool SameLetters(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal takes its length from `a` and would read past the
    // end of a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Calls `each(item)` for every comma-separated item of a header, trimmed, empty ones skipped.
template <class Each>
void ForEachItem(std::string_view header, Each each) {
    while (!header.empty()) {
        const size_t comma = header.find(',');
        const std::string_view item = Trimmed(header.substr(0, comma));
        if (!item.empty()) each(item);
        // The last item has no comma. Without this break, npos + 1 would wrap to 0, nothing would
        // be removed and the loop would not end.
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
}

// The weight of an Accept-Encoding item ("gzip;q=0.5" gives 0.5); 1 when none is given.
double Weight(std::string_view parameters) {
    const size_t q = parameters.find("q=");
    if (q == std::string_view::npos) return 1;
    const std::string number(Trimmed(parameters.substr(q + 2)));
    char* end = nullptr;
    const double weight = std::strtod(number.c_str(), &end);
    return end == number.c_str() ? 1 : weight;
}

struct Version {
    std::filesystem::path file;
    struct stat info {};
};

}  // namespace

bool AcceptsCoding(std::string_view acceptEncoding, std::string_view coding) {
    // Two slots, so that an item naming the coding beats "*" wherever it stands: with "gzip;q=0,
    // *", gzip is refused (named is 0) and br is accepted (any is 1). An empty header fills
    // neither and accepts nothing.
    std::optional<double> named, any;
    ForEachItem(acceptEncoding, [&](std::string_view item) {
        const size_t semicolon = item.find(';');
        const std::string_view name = Trimmed(item.substr(0, semicolon));
        const double weight = semicolon == std::string_view::npos ? 1 : Weight(item.substr(semicolon + 1));
        if (SameLetters(name, coding)) named = weight;
        else if (name == "*") any = weight;
    });
    if (named) return *named > 0;
    return any && *any > 0;
}

bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag) {
    if (Trimmed(ifNoneMatch) == "*") return true;
    // Drops the weak mark from both sides, so W/"a-1" matches "a-1". The tags Find builds hold no
    // comma, so splitting the header at commas leaves them whole.
    const auto opaque = [](std::string_view tag) { return tag.substr(0, 2) == "W/" ? tag.substr(2) : tag; };
    bool match = false;
    ForEachItem(ifNoneMatch, [&](std::string_view tag) { match = match || opaque(tag) == opaque(etag); });
    return match;
}

std::string HttpDate(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // IMF-fixdate, the one form senders use: "Sun, 06 Nov 1994 08:49:37 GMT".
    if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return std::nullopt;
    if (std::find_if(std::begin(kDays), std::end(kDays), [&](const char* d) { return text.substr(0, 3) == d; }) ==
        std::end(kDays))
        return std::nullopt;
    const std::string month(text.substr(8, 3));
    const auto m = std::find_if(std::begin(kMonths), std::end(kMonths), [&](const char* n) { return month == n; });
    if (m == std::end(kMonths)) return std::nullopt;
    std::tm utc{};
    utc.tm_mon = static_cast<int>(m - std::begin(kMonths));
    const std::string rest(text);
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
    // Parsing starts after "Sun, ", at offset 5, so a full match covers 29 - 5 = 24 characters,
    // which `used` confirms. The result is 5 because the skipped month and %n do not count as
    // conversions. A second of 60 is let through for leap seconds.
    if (std::sscanf(rest.c_str() + 5, "%2d %*3s %4d %2d:%2d:%2d GMT%n", &day, &year, &hour, &minute, &second, &used) !=
            5 ||
        used != 24 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    utc.tm_mday = day;
    utc.tm_year = year - 1900;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    return timegm(&utc);
}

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
    // extension() returns the last suffix alone: "app.3f2a9c01.js" gives ".js". Lower-casing it
    // lets "LOGO.PNG" match ".png".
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
        // Looks at the character just before the run. In "app.3f2a9c01.js" the second dot is at i
        // = 12 with run = 8, so index 3 is read, a dot, and the name counts as hashed. In
        // "deadbeef.js" i = 8 is less than run + 1 = 9: nothing precedes the run, and the test
        // keeps the unsigned index from wrapping.
        const bool startsAfterMark = i >= run + 1 && (fileName[i - run - 1] == '.' || fileName[i - run - 1] == '-');
        if (fileName[i] == '.' && run >= 8 && startsAfterMark) return true;
        run = 0;
    }
    return false;
}

StaticFiles::StaticFiles(const std::filesystem::path& root) {
    std::error_code error;
    // Links are resolved here because Inside compares resolved paths with root_; a root that was
    // itself a link would not be their prefix.
    this->root_ = std::filesystem::canonical(root, error);
    if (error || !std::filesystem::is_directory(this->root_)) {
        throw std::runtime_error("--web-root " + root.string() + " is not a folder");
    }
}

std::optional<std::filesystem::path> StaticFiles::Inside(const std::filesystem::path& file) const {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, error);
    if (error) return std::nullopt;
    // A symbolic link that leads out of the root is not served.
    const auto [rootEnd, fileAt] = std::mismatch(root_.begin(), root_.end(), resolved.begin(), resolved.end());
    // The comparison goes by path components, not characters, so with root "/srv/web" the path
    // "/srv/web2/a" stops at "web2" and is refused. Folders and devices fail the second test.
    if (rootEnd != root_.end() || !std::filesystem::is_regular_file(resolved, error)) return std::nullopt;
    return resolved;
}

std::optional<StaticFile> StaticFiles::Find(const StaticRequest& request) const {
    const std::optional<std::filesystem::path> relative = SafeRelative(request.path);
    if (!relative) return std::nullopt;
    const std::optional<std::filesystem::path> plain = Inside(root_ / *relative);
    if (!plain) return std::nullopt;

    // The twin is looked up beside the name asked for, and checked as the file itself is.
    StaticFile found;
    Version version;
    // The order is the server's preference: br wins when both are accepted, whatever weights the
    // client gave, as AcceptsCoding answers just yes or no.
    for (const auto& [coding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        if (!AcceptsCoding(request.acceptEncoding, coding)) continue;
        std::filesystem::path twinPath = root_ / *relative;
        twinPath += suffix;
        if (const std::optional<std::filesystem::path> twin = Inside(twinPath)) {
            version.file = *twin;
            found.contentEncoding = coding;
            break;
        }
    }
    if (version.file.empty()) version.file = *plain;
    if (::stat(version.file.c_str(), &version.info) != 0 || version.info.st_size < 0 ||
        static_cast<std::uintmax_t>(version.info.st_size) > kMaxFileBytes)
        return std::nullopt;

    // Taken from the plain file, which is why that one must exist even when a twin is sent: a twin
    // ends in ".br" or ".gz", which the table does not know.
    found.contentType = ContentTypeFor(*plain);
    found.cacheControl =
        IsHashedAssetName(plain->filename().string()) ? "public, max-age=31536000, immutable" : "no-cache";
    char tag[96];
    // Size and modification time in nanoseconds, in hex, then the coding: 4096 bytes changed one
    // second after the epoch and sent as br give "1000-3b9aca00-br", quotes included. The coding
    // keeps the tags of plain and compressed forms apart.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx%s%s\"", static_cast<unsigned long long>(version.info.st_size),
                  static_cast<unsigned long long>(version.info.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(version.info.st_mtim.tv_nsec),
                  found.contentEncoding.empty() ? "" : "-", found.contentEncoding.c_str());
    found.etag = tag;
    found.lastModified = HttpDate(version.info.st_mtim.tv_sec);

    // If-None-Match decides when it is there; If-Modified-Since only without it (RFC 9110).
    if (!request.ifNoneMatch.empty()) {
        found.notModified = EtagMatches(request.ifNoneMatch, found.etag);
    } else if (const std::optional<std::time_t> since = ParseHttpDate(request.ifModifiedSince)) {
        // HTTP dates hold whole seconds, so the nanoseconds are left out; comparing them would
        // make a file look newer than its own Last-Modified.
        found.notModified = version.info.st_mtim.tv_sec <= *since;
    }
    if (found.notModified) return found;

    std::optional<std::string> body = ReadWhole(version.file);
    if (!body) return std::nullopt;
    found.body = std::move(*body);
    return found;
}

}  // namespace lbserver
