#pragma once
// The verified board's routes, answered in-process: a web service double that hands out tickets
// with known seeds, keeps what it is sent, and can be told to refuse, to answer strangely or never
// to answer a route; with the day's board (daily tickets of one seed), the week's and the month's
// lists, and the rank of a name. Requests to any other address (the peer board) fail as an
// unreachable service.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/Http.h"

class FakeVerifiedService final : public rg::Http {
public:
    static constexpr const char* kBase = "http://vb.test/verified/v1/";
    static constexpr const char* kPeerBase = "http://vb.test/lb/";

    struct Call {
        std::string method;
        std::string route;  // the path under kBase, query included
        std::string body;
        std::string contentType;
    };
    // What a route answers instead of its usual reply.
    struct Answer {
        enum class Kind { Reply, Fail, Hold } kind = Kind::Reply;
        long status = 200;
        std::string body;

        static Answer With(long status, std::string body) { return {Kind::Reply, status, std::move(body)}; }
        static Answer NoReply() { return {Kind::Fail, 0, {}}; }
        static Answer Never() { return {Kind::Hold, 0, {}}; }
    };
    // Consulted first; nothing: the route's usual reply.
    std::function<std::optional<Answer>(const Call&)> instead;

    std::vector<uint64_t> seeds = {4242, 777, 31337, 99};
    // The statuses GET tickets/T answers in turn (the last one stays).
    std::deque<std::string> statuses = {R"({"status":"verifying"})",
                                        R"({"status":"accepted","entry":"00000000000000aa","rank":3})"};
    nlohmann::json top = nlohmann::json::array();
    std::map<std::string, std::string> replays;  // entry id -> replay bytes
    // The day's board: every daily ticket carries `daySeed`.
    std::string day = "2027-01-02";
    uint64_t daySeed = 20270102;
    nlohmann::json dayTop = nlohmann::json::array();
    std::string week = "2026-W53", month = "2027-01";
    nlohmann::json weekTop = nlohmann::json::array(), monthTop = nlohmann::json::array();
    // GET rank: the answer for a query ("name=...&date=..."); any other: the name has no row.
    std::map<std::string, nlohmann::json> ranks;

    std::vector<Call> calls;
    std::vector<std::string> peerUrls;
    std::vector<std::string> tickets;  // issued, in order
    std::vector<std::string> dailyTickets;

    // Thirty fixed characters and two hex digits of n, 32 in all: n = 18 ends in 12. Identifiers
    // repeat from n = 256 on.
    static std::string TicketId(size_t n) {
        std::string id = "0123456789abcdef0123456789abcd";
        id += "0123456789abcdef"[n / 16 % 16];
        id += "0123456789abcdef"[n % 16];
        return id;
    }

    std::vector<std::string> Routes() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.method + " " + c.route);
        return out;
    }
    // Compares the whole text, query included, such as "POST tickets"; a route with a query is not
    // counted under its bare path.
    size_t Count(const std::string& methodAndRoute) const {
        size_t n = 0;
        for (const std::string& r : Routes()) n += r == methodAndRoute;
        return n;
    }
    // Searches from the newest call back and matches the start of the route, so a query may be
    // left out. The pointer refers into calls and can dangle once another request is sent; null
    // when nothing matches.
    const Call* Last(const std::string& method, const std::string& routePrefix) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->method == method && it->route.rfind(routePrefix, 0) == 0) return &*it;
        return nullptr;
    }

    std::shared_ptr<rg::HttpRequest> Get(const std::string& url) override {
        rg::HttpCall call;
        call.url = url;
        return Send(call);
    }

    std::shared_ptr<rg::HttpRequest> Send(const rg::HttpCall& call) override {
        auto request = std::make_shared<rg::HttpRequest>(call.url);
        // Logged before the addresses are separated, so SentUrls() covers both boards.
        sent_.push_back(call.url);
        const std::string base = kBase;
        if (call.url.rfind(base, 0) != 0) {
            peerUrls.push_back(call.url);
            rg::HttpRequestWriter::Fail(*request);
            return request;
        }
        const Call c{call.method, call.url.substr(base.size()), call.body, call.contentType};
        calls.push_back(c);
        // The argument of value_or is evaluated in either case, so Usual runs even when the hook
        // answers: an overridden POST tickets still issues a ticket, and an overridden poll still
        // moves the status queue on.
        Answer answer = instead ? instead(c).value_or(Usual(c)) : Usual(c);
        // Neither completed nor failed, so the caller sees it as still pending. In the branches
        // below, a body over the call's own maxReplyBytes fails the request but still passes on
        // the status.
        if (answer.kind == Answer::Kind::Hold) held_.push_back(request);
        else if (answer.kind == Answer::Kind::Fail) rg::HttpRequestWriter::Fail(*request);
        else if (answer.body.size() > call.maxReplyBytes) rg::HttpRequestWriter::Fail(*request, answer.status);
        else rg::HttpRequestWriter::Complete(*request, answer.status, answer.body);
        return request;
    }

    void Poll() override {}
    bool Busy() const override { return false; }  // a held request never ends: net-wait does not wait for it
    bool WaitIdle(double) override { return true; }
    const std::vector<std::string>& SentUrls() const override { return sent_; }

private:
    static Answer Json(long status, const nlohmann::json& body) { return {Answer::Kind::Reply, status, body.dump()}; }
    static Answer Error(long status, const std::string& why) { return Json(status, {{"error", why}}); }

    Answer Usual(const Call& c) {
        if (c.method == "GET" && c.route == "info") return Json(200, {{"version", 1}, {"maxReplayBytes", 1 << 20}});
        if (c.method == "POST" && c.route == "tickets") {
            const size_t n = tickets.size();
            tickets.push_back(TicketId(n));
            return Json(201,
                        {{"ticket", tickets.back()}, {"seed", seeds[n % seeds.size()]}, {"expiresInSeconds", 3600}});
        }
        if (c.method == "POST" && c.route == "tickets?board=daily") {
            tickets.push_back(TicketId(tickets.size()));
            dailyTickets.push_back(tickets.back());
            return Json(201, {{"ticket", tickets.back()},
                              {"seed", daySeed},
                              {"expiresInSeconds", 3600},
                              {"board", "daily"},
                              {"date", day}});
        }
        if (c.method == "GET" && c.route == "top") return Json(200, {{"entries", top}});
        if (c.method == "GET" && c.route == "daily")
            return Json(200, {{"date", day}, {"seed", daySeed}, {"endsInSeconds", 3600}, {"entries", dayTop}});
        if (c.method == "GET" && c.route == "week")
            return Json(200, {{"week", week}, {"endsInSeconds", 3600}, {"entries", weekTop}});
        if (c.method == "GET" && c.route == "month")
            return Json(200, {{"month", month}, {"endsInSeconds", 3600}, {"entries", monthTop}});
        if (c.method == "GET" && c.route.rfind("rank?", 0) == 0) {
            const auto it = ranks.find(c.route.substr(5));
            return Json(
                200, it != ranks.end() ? it->second : nlohmann::json{{"rank", 0}, {"rows", nlohmann::json::array()}});
        }
        for (const std::string& t : tickets) {
            const std::string at = "tickets/" + t;
            if (c.method == "POST" && c.route == at + "/start") return {Answer::Kind::Reply, 204, ""};
            if (c.method == "POST" && c.route.rfind(at + "/replay?", 0) == 0) return Json(202, {{"status", "queued"}});
            if (c.method == "GET" && c.route == at) {
                const std::string status = statuses.front();
                if (statuses.size() > 1) statuses.pop_front();
                return {Answer::Kind::Reply, 200, status};
            }
        }
        for (const auto& [id, bytes] : replays)
            if (c.method == "GET" && c.route == "entries/" + id + "/replay") return {Answer::Kind::Reply, 200, bytes};
        return Error(404, "no such route");
    }

    std::vector<std::string> sent_;
    // Keeps a reference to held requests, so they live as long as this service even if the caller
    // drops its own.
    std::vector<std::shared_ptr<rg::HttpRequest>> held_;
};
