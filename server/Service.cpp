#include "Service.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "Board.h"

namespace lbserver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxClientsRemembered = 4096;
constexpr size_t kMaxLoggedTarget = 200;
constexpr const char* kTextType = "text/plain; charset=utf-8";

// Start of the request being served by this thread, for the log line.
thread_local Clock::time_point requestStart{};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        parts.push_back(path.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// A score as the game sends it: decimal digits only, 0..INT32_MAX.
std::optional<int> ParseScore(std::string_view text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// Bytes that would break the row format or a display line.
bool HasControlByte(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F || c == '|';
    });
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        unsigned code = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            code = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

void Reply(httplib::Response& response, int status, std::string_view text) {
    response.status = status;
    std::string body(text);
    body += '\n';
    response.set_content(body, kTextType);
}

}  // namespace

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string RedactTarget(std::string_view target, const Codes& codes) {
    std::string shown;
    constexpr std::string_view prefix = "/lb/";
    if (target.substr(0, prefix.size()) == prefix) {
        const std::string_view rest = target.substr(prefix.size());
        const size_t end = std::min(rest.find('/'), rest.find('?'));
        const std::string_view code = rest.substr(0, end);
        shown = std::string(prefix);
        shown += SameCode(code, codes.readCode) ? "<read>" : SameCode(code, codes.writeCode) ? "<write>" : "<code>";
        if (end != std::string_view::npos) shown += rest.substr(end);
    } else {
        shown = std::string(target);
    }
    if (shown.size() > kMaxLoggedTarget) shown = shown.substr(0, kMaxLoggedTarget) + "...";
    for (char& c : shown) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) c = '?';
    }
    return shown;
}

void Service::Install(httplib::Server& server) {
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        requestStart = Clock::now();
        Handle(request, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        Log(request, response);
        requestStart = {};
    });
}

void Service::Handle(const httplib::Request& request, httplib::Response& response) {
    const std::string& target = request.target;
    if (target.size() > kMaxTargetBytes) return Reply(response, 414, "URI too long");
    if (request.method != "GET" && request.method != "HEAD") return Reply(response, 405, "method not allowed");

    const std::string_view path = std::string_view(target).substr(0, target.find('?'));
    constexpr std::string_view prefix = "/lb/";
    if (path.substr(0, prefix.size()) != prefix) return Reply(response, 404, "not found");
    const std::vector<std::string_view> parts = SplitPath(path.substr(prefix.size()));

    const bool isFetch = parts.size() == 2 && parts[1] == "pipe";
    const bool isAdd = parts.size() == 4 && parts[1] == "add-pipe";
    if (!isFetch && !isAdd) return Reply(response, 404, "not found");
    if (!SameCode(parts[0], isFetch ? codes.readCode : codes.writeCode)) return Reply(response, 403, "forbidden");

    std::string name;
    int score = 0;
    if (isAdd) {
        name = PercentDecode(parts[2]);
        if (name.empty() || name.size() > kMaxNameBytes || HasControlByte(name) || !IsUtf8(name))
            return Reply(response, 400, "bad name");
        const std::optional<int> parsed = ParseScore(parts[3]);
        if (!parsed) return Reply(response, 400, "bad score");
        score = *parsed;
    }

    if (IsRepeat(request.remote_addr, target)) {
        response.status = 200;
        response.set_content(std::string(kSameRequestText) + "\n", kTextType);
        return;
    }

    const Board::Text list = isAdd ? board.Add(std::move(name), score) : board.List();
    if (!list) return Reply(response, 500, "storage error");
    response.status = 200;
    response.set_content(*list, kTextType);
}

bool Service::IsRepeat(const std::string& client, const std::string& target) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(lastMutex);
    if (lastByClient.size() >= kMaxClientsRemembered) {
        std::erase_if(lastByClient,
                      [&](const auto& item) { return now - item.second.when >= std::chrono::seconds(1); });
    }
    LastRequest& last = lastByClient[client];
    const bool repeat = last.target == target && now - last.when < std::chrono::seconds(1);
    last.target = target;
    last.when = now;
    return repeat;
}

void Service::Log(const httplib::Request& request, const httplib::Response& response) const {
    char stamp[32] = "-";
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (gmtime_r(&now, &tm)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    char elapsed[32] = "-";
    if (requestStart != Clock::time_point{}) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
        std::snprintf(elapsed, sizeof elapsed, "%.2fms", ms);
    }
    const std::string line = std::string(stamp) + " " + request.remote_addr + " " + request.method + " " +
                             RedactTarget(request.target, codes) + " " + std::to_string(response.status) + " " +
                             elapsed + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace lbserver
