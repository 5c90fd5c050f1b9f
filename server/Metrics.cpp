/*
 * Collects counts under one mutex and writes them out as a single text. The Count methods only add
 * to running totals, so a rendering resets nothing and two scrapes can be subtracted from each
 * other. Figures kept elsewhere are fetched or passed in at rendering time: closed connections
 * through a callback, stored rows as an argument.
 */
#include "Metrics.h"

#include <cstdio>

namespace lbserver {

void Metrics::CountRequest(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex);
    ++requests[{route, status}];
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        // Buckets are cumulative, as the format requires: 0.03 s counts in 0.05 and every larger
        // bound, and a request over 2.5 s in none of them, only in latencyCount.
        if (seconds <= kBuckets[i]) ++bucketCounts[i];
    }
    ++latencyCount;
    latencySum += seconds;
}

void Metrics::CountRefusedAdd(const std::string& reason) {
    std::lock_guard lock(mutex);
    ++refusedAdds[reason];
}

void Metrics::SetClosedConnections(ClosedConnections source) {
    std::lock_guard lock(mutex);
    closedConnections = std::move(source);
}

std::string Metrics::Render(std::int64_t rows) const {
    // Held to the end, so that all counters belong to one moment. The mutex is not recursive: the
    // closedConnections callback runs under it and must not call back into this object.
    std::lock_guard lock(mutex);
    std::string out;
    char line[256];
    out += "# HELP rollguard_requests_total Requests answered, by route and status.\n";
    out += "# TYPE rollguard_requests_total counter\n";
    // The map is ordered, so lines come out by route, then status, in the same order each time.
    for (const auto& [key, count] : requests) {
        std::snprintf(line, sizeof line, "rollguard_requests_total{route=\"%s\",status=\"%d\"} %llu\n",
                      key.first.c_str(), key.second, static_cast<unsigned long long>(count));
        out += line;
    }
    out += "# HELP rollguard_request_seconds Time from a request's arrival to its answer.\n";
    out += "# TYPE rollguard_request_seconds histogram\n";
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        std::snprintf(line, sizeof line, "rollguard_request_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[i],
                      static_cast<unsigned long long>(bucketCounts[i]));
        out += line;
    }
    // The +Inf bucket and the count must agree, so both are written from latencyCount.
    std::snprintf(line, sizeof line,
                  "rollguard_request_seconds_bucket{le=\"+Inf\"} %llu\nrollguard_request_seconds_sum %.6f\n"
                  "rollguard_request_seconds_count %llu\n",
                  static_cast<unsigned long long>(latencyCount), latencySum,
                  static_cast<unsigned long long>(latencyCount));
    out += line;
    out += "# HELP rollguard_adds_refused_total Adds refused, by reason.\n";
    out += "# TYPE rollguard_adds_refused_total counter\n";
    for (const auto& [reason, count] : refusedAdds) {
        std::snprintf(line, sizeof line, "rollguard_adds_refused_total{reason=\"%s\"} %llu\n", reason.c_str(),
                      static_cast<unsigned long long>(count));
        out += line;
    }
    // Without a source the whole family is left out; calling an empty std::function would throw.
    if (closedConnections) {
        out += "# HELP rollguard_connections_closed_total Connections closed by the service, by reason.\n";
        out += "# TYPE rollguard_connections_closed_total counter\n";
        for (const auto& [reason, count] : closedConnections()) {
            std::snprintf(line, sizeof line, "rollguard_connections_closed_total{reason=\"%s\"} %llu\n", reason.c_str(),
                          static_cast<unsigned long long>(count));
            out += line;
        }
    }
    out += "# HELP rollguard_rows Rows stored on the board.\n# TYPE rollguard_rows gauge\n";
    std::snprintf(line, sizeof line, "rollguard_rows %lld\n", static_cast<long long>(rows));
    out += line;
    return out;
}

}  // namespace lbserver
