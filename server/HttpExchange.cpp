/*
 * Holds the text handling behind requests and responses: header lookup without regard to case,
 * percent-decoding, query parameters and path segments. QueryValue cuts the raw target at its
 * separators first and decodes afterwards, so an escaped "&" or "=" stays part of a value.
 */
#include "HttpExchange.h"

#include <algorithm>
#include <cctype>

namespace lbserver {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool SameHeaderName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for a negative char other than EOF.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands.
        // Decoding is a single pass: "%2541" becomes "%41" and no further.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string QueryValue(std::string_view target, std::string_view name) {
    const size_t question = target.find('?');
    if (question == std::string_view::npos) return {};
    for (std::string_view rest = target.substr(question + 1); !rest.empty();) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const size_t equals = pair.find('=');
        std::string key(pair.substr(0, equals));
        // Replaced before decoding, so an escaped plus survives: "a+b%2Bc" becomes "a b+c".
        std::replace(key.begin(), key.end(), '+', ' ');
        if (PercentDecode(key) != name) continue;
        // A parameter without "=" yields "", which callers can't tell from an absent one. The
        // first match decides even when empty: "name=&name=x" gives "".
        std::string value(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        std::replace(value.begin(), value.end(), '+', ' ');
        return PercentDecode(value);
    }
    return {};
}

// The views point into `path`, whose characters must outlive them. A trailing slash adds an empty
// last segment: "a/" gives "a" and "".
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = path.find('/', start);
        parts.push_back(path.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameHeaderName(key, name)) return value;
    }
    return {};
}

// Replaces a header of the same name in place, keeping the earlier spelling of its name, so
// setting one twice doesn't send it twice.
void HttpResponse::SetHeader(std::string name, std::string value) {
    for (auto& [key, old] : headers) {
        if (SameHeaderName(key, name)) {
            old = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::SetBody(std::string text, std::string contentType) {
    // The shared pointer selects the other overload, which also sets the Content-Type.
    SetBody(std::make_shared<const std::string>(std::move(text)), std::move(contentType));
}

void HttpResponse::SetBody(std::shared_ptr<const std::string> text, std::string contentType) {
    body = std::move(text);
    SetHeader("Content-Type", std::move(contentType));
}

}  // namespace lbserver
