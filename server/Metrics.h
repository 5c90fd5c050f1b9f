#pragma once
// Counters for GET /metrics, written out in the Prometheus text format.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace lbserver {

class Metrics {
public:
    // The reasons an add is refused for, each a series from the start.
    static constexpr std::array<const char*, 6> kRefusalReasons = {"code",   "name", "score",
                                                                   "repeat", "rate", "storage"};

    void CountRequest(const std::string& route, int status, double seconds);
    void CountRefusedAdd(const std::string& reason);

    // The transport's count of the connections it closed, by reason, read at each rendering.
    using ClosedConnections = std::function<std::vector<std::pair<std::string, std::uint64_t>>()>;
    void SetClosedConnections(ClosedConnections source);

    // Every counter, plus `rows` as the stored-row gauge, the build and the process's own figures.
    std::string Render(std::int64_t rows) const;

    // Upper bounds of the latency histogram, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

private:
    struct Latency {
        std::array<std::uint64_t, kBuckets.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, std::uint64_t> refusedAdds_;
    std::map<std::string, Latency> latencyByRoute_;
    ClosedConnections closedConnections_;
};

// The process's CPU time, memory, descriptors and start in the Prometheus text format (the
// standard `process_*` names), read from /proc.
std::string ProcessMetrics();

}  // namespace lbserver
