#pragma once
// Files under a web root served at `/`: content types, pre-compressed `.gz` twins for clients that
// accept gzip, long caching for hashed assets and none for pages. Nothing outside the root is
// reachable: the path is checked segment by segment and the file opened is resolved inside it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lbserver {

struct StaticFile {
    std::string body;
    std::string contentType;
    std::string cacheControl;
    bool gzipped = false;
};

class StaticFiles {
public:
    // Throws std::runtime_error when `root` is not a folder.
    explicit StaticFiles(const std::filesystem::path& root);

    // The file for a request path ("/", "/index.html", "/assets/app.3f2a9c.js"); nullopt when there is
    // none or the path is not one we serve.
    std::optional<StaticFile> Find(std::string_view requestPath, bool acceptsGzip) const;

private:
    std::filesystem::path root;
};

// "text/html; charset=utf-8" and so on, by extension; "application/octet-stream" when unknown.
std::string ContentTypeFor(const std::filesystem::path& file);

// True when the file name carries a content hash (a run of 8 or more hex digits between dots or
// after a dash), so its content never changes under that name.
bool IsHashedAssetName(std::string_view fileName);

}  // namespace lbserver
