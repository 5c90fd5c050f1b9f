#pragma once
// Files under a web root served at `/`: content types, pre-compressed `.br` and `.gz` twins for
// clients that accept them, long caching for hashed assets and revalidation for the rest, and the
// validators (ETag, Last-Modified) that let a client ask "changed since?" and get a 304. Nothing
// outside the root is reachable: the path is checked segment by segment, and every file opened (a
// compressed twin too) is resolved inside it.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lbserver {

// What a request for a file says beyond its path.
struct StaticRequest {
    std::string_view path;  // "/", "/index.html", "/assets/app.3f2a9c01.js"
    std::string_view acceptEncoding;
    std::string_view ifNoneMatch;
    std::string_view ifModifiedSince;
};

struct StaticFile {
    std::string body;  // empty when notModified
    std::string contentType;
    std::string cacheControl;
    std::string contentEncoding;  // "", "gzip" or "br"
    std::string etag;             // quoted, one per file version and encoding
    std::string lastModified;     // an HTTP date
    bool notModified = false;     // the request's validators match: a 304 with no body
};

class StaticFiles {
public:
    // Throws std::runtime_error when `root` is not a folder.
    explicit StaticFiles(const std::filesystem::path& root);

    // The file for a request; nullopt when there is none or the path is not one we serve.
    std::optional<StaticFile> Find(const StaticRequest& request) const;

private:
    // The canonical form of `file` when it is a regular file inside the root.
    std::optional<std::filesystem::path> Inside(const std::filesystem::path& file) const;

    std::filesystem::path root_;
};

// "text/html; charset=utf-8" and so on, by extension; "application/octet-stream" when unknown.
std::string ContentTypeFor(const std::filesystem::path& file);

// True when the file name carries a content hash (a run of 8 or more hex digits between dots or
// after a dash), so its content never changes under that name.
bool IsHashedAssetName(std::string_view fileName);

// Whether an Accept-Encoding header accepts `coding` ("gzip", "br"): named or matched by "*" with
// a weight above 0.
bool AcceptsCoding(std::string_view acceptEncoding, std::string_view coding);

// Whether an If-None-Match header ("*" or a list of entity tags, weak ones included) matches `etag`.
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") and back; nullopt for any other text.
std::string HttpDate(std::time_t when);
std::optional<std::time_t> ParseHttpDate(std::string_view text);

}  // namespace lbserver
