/*
 * Looks up and sets headers by name without regard to case, and gives a response its body together
 * with the matching Content-Type.
 */
#include "HttpExchange.h"

#include <algorithm>
#include <cctype>

namespace lbserver {

namespace {

// The casts matter: tolower is undefined for a negative char, which a byte above 127 may be.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) return value;
    }
    return {};
}

void HttpResponse::SetHeader(std::string name, std::string value) {
    // Replaces the first match in place and keeps its spelling, so setting a header twice does not
    // send it twice.
    for (auto& [key, old] : headers) {
        if (SameName(key, name)) {
            old = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::SetBody(std::string text, std::string contentType) {
    SetBody(std::make_shared<const std::string>(std::move(text)), std::move(contentType));
}

void HttpResponse::SetBody(std::shared_ptr<const std::string> text, std::string contentType) {
    body = std::move(text);
    SetHeader("Content-Type", std::move(contentType));
}

}  // namespace lbserver
